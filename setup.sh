# Shared by ./talvo and ./run-tests: install what a fresh machine lacks, then configure and build.
# Sourced, not run; defines talvo_setup <build-dir> [cmake options...].

# talvo_missing_packages [run|all]: the Debian packages the machine lacks. "run" is what building
# and running the programs needs; "all" adds the tests', benchmarks', fuzzing and packaging tools.
talvo_missing_packages() {
  local what=${1:-all}
  local missing=()
  command -v cmake >/dev/null 2>&1 || missing+=(cmake)
  command -v g++ >/dev/null 2>&1 || missing+=(g++)
  command -v make >/dev/null 2>&1 || missing+=(make)
  [ -e /usr/include/ncursesw/curses.h ] || [ -e /usr/include/ncursesw/ncurses.h ] || missing+=(libncurses-dev)
  [ -e /usr/include/hpdf.h ] || missing+=(libhpdf-dev)
  [ -e /usr/include/csv.h ] || missing+=(libcsv-dev)
  if [ "$what" = all ]; then
    [ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
    [ -e /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
    [ -e /usr/include/vterm.h ] || missing+=(libvterm-dev)
    [ -e /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
    command -v pdftotext >/dev/null 2>&1 || missing+=(poppler-utils)
    command -v groff >/dev/null 2>&1 || missing+=(groff-base)
    command -v dpkg-shlibdeps >/dev/null 2>&1 || missing+=(dpkg-dev)
    command -v lintian >/dev/null 2>&1 || missing+=(lintian)
    # The fuzz tree: clang and its libFuzzer runtime.
    command -v clang++ >/dev/null 2>&1 || missing+=(clang)
    compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null || missing+=(libclang-rt-dev)
  fi
  echo "${missing[@]}"
}

# talvo_install [run|all]: installs what talvo_missing_packages names (as root, with apt-get), or
# prints the command that does and fails.
talvo_install() {
  local missing
  missing=$(talvo_missing_packages "${1:-all}")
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

# talvo_build <dir> [cmake options...]: configures <dir> when it is new, or again when one of
# the -DNAME=VALUE options differs from what its cache holds, then builds it. TALVO_TARGETS, when
# set, names the targets to build instead of all of them.
talvo_build() {
  local dir=$1; shift
  local gen=()
  command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
  local configure=0 opt name value
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    configure=1
  else
    for opt in "$@"; do
      case $opt in
        -D*=*)
          name=${opt#-D}; value=${name#*=}; name=${name%%=*}; name=${name%%:*}
          grep -qx "$name:[A-Z]*=$value" "$dir/CMakeCache.txt" || configure=1 ;;
      esac
    done
  fi
  if [ $configure = 1 ]; then
    cmake -S . -B "$dir" "${gen[@]}" "$@" >/dev/null || return 1
  fi
  local targets=()
  [ -n "${TALVO_TARGETS:-}" ] && targets=(--target $TALVO_TARGETS)
  cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" "${targets[@]}" || return 1
}
