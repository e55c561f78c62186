// The reference program for start-up and memory: the least a full-screen ncursesw program does.
// It paints one screen of 25 rows of text in colour and waits for a key.

#include <curses.h>

#include <clocale>

int main() {
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    start_color();
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    attrset(COLOR_PAIR(1));
    for (int r = 0; r < 25; ++r)
        mvprintw(r, 0, "%-80s", r == 0 ? "MINIMAL CURSES SCREEN" : "  the quick brown fox jumps over the lazy dog 0123456789");
    refresh();
    getch();
    endwin();
    return 0;
}
