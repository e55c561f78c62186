# Shared by ./talvo and ./run-tests: install what a fresh machine lacks, then configure and build.
# Sourced, not run; defines talvo_setup <build-dir> [cmake options...].

talvo_missing_packages() {
  local missing=()
  command -v cmake >/dev/null 2>&1 || missing+=(cmake)
  command -v g++ >/dev/null 2>&1 || missing+=(g++)
  command -v make >/dev/null 2>&1 || missing+=(make)
  [ -e /usr/include/ncursesw/curses.h ] || [ -e /usr/include/ncursesw/ncurses.h ] || missing+=(libncurses-dev)
  [ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  [ -e /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
  [ -e /usr/include/vterm.h ] || missing+=(libvterm-dev)
  [ -e /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
  [ -e /usr/include/hpdf.h ] || missing+=(libhpdf-dev)
  command -v pdftotext >/dev/null 2>&1 || missing+=(poppler-utils)
  command -v groff >/dev/null 2>&1 || missing+=(groff-base)
  command -v dpkg-shlibdeps >/dev/null 2>&1 || missing+=(dpkg-dev)
  [ -e /usr/include/csv.h ] || missing+=(libcsv-dev)
  # The fuzz tree: clang and its libFuzzer runtime.
  command -v clang++ >/dev/null 2>&1 || missing+=(clang)
  compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null || missing+=(libclang-rt-dev)
  echo "${missing[@]}"
}

talvo_install() {
  local missing
  missing=$(talvo_missing_packages)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing: $missing"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null || return 1
  else
    echo "Missing packages: $missing"
    echo "Install them with:  sudo apt-get install $missing"
    return 1
  fi
}

talvo_build() {
  local dir=$1; shift
  local gen=()
  command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "${gen[@]}" "$@" >/dev/null || return 1
  fi
  cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" || return 1
}
