// The files of a return on disk: Form 1042 in <name>.H97 (one record, the whole file) and its Forms
// 1042-S in <name>.J97 (record k in slot k). Every operation returns a status and shows nothing:
// the programs tell their users from it. On StoreStatus::failed, errno holds the cause.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/files.h"
#include "returns/records.h"

enum class StoreStatus {
    ok,
    missing,  // the file is not there (or, for the .J97, could not be opened or created)
    failed,   // it could not be read or written: errno says why
};

// The files of one return: Form 1042, its Forms 1042-S, Forms 4419 and 2758, the filing information.
inline constexpr const char* kReturnFileExtensions[] = {".H97", ".J97", ".X97", ".K97", ".ad3"};

// The name of a data file: base name plus extension, found case-insensitively when it exists.
std::string data_file_name(const char* name, const char* ext);

class ReturnStore {
public:
    // Form 1042. Empties r and reads <name>.H97 over it (a short file as far as it goes); missing
    // when there is none. A form count no return can hold, or one above the whole forms the .J97
    // holds, is read as the number of whole forms the .J97 holds (line 62 then counts them).
    // stored_count, when given, gets the count as the file holds it.
    static StoreStatus load_1042(const char* name, Record1042& r, std::int16_t* stored_count = nullptr);
    // Recomputes r's totals and writes it to <name>.H97 as a whole: the old file stays intact
    // unless the new one is completely written.
    static StoreStatus save_1042(const char* name, Record1042& r);
    // Replaces <name>.J97 by the count forms at forms as a whole, as save_1042 does.
    static StoreStatus replace_forms(const char* name, const Record1042S* forms, std::size_t count);
    // Deletes every file of the return (kReturnFileExtensions).
    static void delete_return(const char* name);

    // Forms 1042-S: one store holds one .J97 open at a time; it closes when the store goes.
    // Opens <name>.J97 for reading and writing, or creates it when missing. A file that ends inside
    // a slot is made whole (the partial slot filled with the zero bytes it reads as); failed when
    // that write fails, the file then staying open. missing when it can be neither opened nor made.
    StoreStatus open(const char* name);
    // Opens an existing <name>.J97 for reading only; missing when there is none or it cannot be read.
    StoreStatus open_existing(const char* name);
    void close();
    bool is_open() const;

    // Reads record k (1-based) into out, its slots NUL-ended; a slot the file does not hold reads
    // as empty and gives missing.
    StoreStatus read(int k, Record1042S& out);
    // Writes in to slot k in one unbuffered write. A form added at the end that reached the file in
    // part is cut off again, so the file keeps whole forms.
    StoreStatus write(int k, const Record1042S& in);
    // Calls visit(k, record) for records 1 to count in order, reading in blocks of many records,
    // until visit returns false; slots the file does not hold read as empty and the records are
    // passed as they lie in the file. failed when the file is not open or cannot be read.
    StoreStatus for_each(int count, const std::function<bool(int, const Record1042S&)>& visit);
    // Moves the records of slots from to to one slot down (record j to slot j - 1), in blocks.
    // last, when given, receives the last record moved.
    StoreStatus move_down(int from, int to, Record1042S* last = nullptr);

private:
    bool seek_slot(int k);
    bool read_block(int first, int n, Record1042S* out);
    UniqueFile file_;
};

// Recounts and resums the count Forms 1042-S of forms into f (lines 62 and 63) and recomputes the
// return. Returns the message naming a total that does not fit its field, or an empty text. last,
// when given, receives the last form counted.
std::string form1042s_summarize(ReturnStore& forms, Record1042& f, Record1042S* last = nullptr);
