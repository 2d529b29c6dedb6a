#!/usr/bin/env bash
# Checks the Debian packages that scripts/build-package.sh made in OUT: builds
# them a second time, in a folder of another name, in another time zone, two
# days later by the clock, and requires the same bytes (diffoscope shows what
# differs); checks the control data, the symbols file and that dpkg-gensymbols
# holds the libraries to it, the contents, the debug-symbol packages, that no
# file names the build folders, and lintian on the .changes. Then installs the
# three packages with dpkg into a temporary root with its own package database
# (the system's root and database stay as they are), builds and runs the
# consumer programs against them, runs dctl and man there, and removes them
# again. Last, installs the package build's tree under a prefix of its own.
# usage: scripts/package-test.sh [OUT [JOBS]]   (default build/package, all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
out=$(cd "${1:-build/package}" && pwd)
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
version=$(dpkg-parsechangelog -S Version)
project_version=$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=./usr/lib/$multiarch
runtime=libvorex-daemon-control1 dev=libvorex-daemon-control-dev tool=dctl
packages=("$runtime" "$dev" "$tool")
all_packages=("${packages[@]}" "$runtime-dbgsym" "$tool-dbgsym")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ "$version" = "$project_version" ] || fail "debian/changelog says $version, CMakeLists.txt $project_version"
work=$(mktemp -d "${TMPDIR:-/tmp}/vorex-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
deb() { echo "$out/${1}_${version}_${arch}.deb"; }
changes=$out/libvorex-daemon-control_${version}_${arch}.changes
for p in "${all_packages[@]}"; do [ -f "$(deb "$p")" ] || fail "no $(deb "$p") (make package builds it)"; done
[ -f "$changes" ] && [ -f "$out/libvorex-daemon-control_$version.dsc" ] || fail "no source package in $out"

echo "-- reproducible: a second build elsewhere, later, in another time zone"
again=$out-again
# The umask and locale differ too; faketime moves the build's clock on.
(umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 NO_FAKE_STAT=1 faketime -f +2d \
    scripts/build-package.sh "$jobs" "$again" "another-name-$version") >/dev/null
differ=()
for p in "${all_packages[@]}"; do
    cmp -s "$(deb "$p")" "$again/$(basename "$(deb "$p")")" || differ+=("$p")
done
if [ ${#differ[@]} -gt 0 ]; then
    for p in "${differ[@]}"; do
        diffoscope --text "$out/diffoscope-$p.txt" "$(deb "$p")" "$again/$(basename "$(deb "$p")")" || true
        head -n 80 "$out/diffoscope-$p.txt" >&2
    done
    fail "the second build differs in ${differ[*]} (diffoscope: $out/diffoscope-*.txt)"
fi
rm -rf "$again"

echo "-- control data"
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
has_dep() { [[ ", $(field "$1" Depends)," == *", $2"[\ ,]* ]] || fail "$1: Depends '$(field "$1" Depends)' lacks $2"; }
for p in "${all_packages[@]}"; do
    [ "$(field "$p" Package)" = "$p" ] || fail "package name '$(field "$p" Package)'"
    [ "$(field "$p" Version)" = "$version" ] || fail "$p: version '$(field "$p" Version)'"
    [ "$(field "$p" Architecture)" = "$arch" ] || fail "$p: architecture '$(field "$p" Architecture)'"
    [ "$(field "$p" Source)" = libvorex-daemon-control ] || fail "$p: source '$(field "$p" Source)'"
    { [ -n "$(field "$p" Maintainer)" ] && [ -n "$(field "$p" Description)" ]; } || fail "$p: no maintainer or description"
done
while read -r p section multi_arch; do
    [ "$(field "$p" Section)" = "$section" ] || fail "$p: section '$(field "$p" Section)'"
    [ "$(field "$p" Multi-Arch)" = "$multi_arch" ] || fail "$p: Multi-Arch '$(field "$p" Multi-Arch)'"
done <<'TABLE'
libvorex-daemon-control1        libs      same
libvorex-daemon-control-dev     libdevel  same
dctl                            admin     foreign
libvorex-daemon-control1-dbgsym debug     same
dctl-dbgsym                     debug     no
TABLE
for dep in libc6 libstdc++6; do has_dep "$runtime" "$dep"; has_dep "$tool" "$dep"; done
for p in "$dev:$runtime" "$tool:$runtime" "$runtime-dbgsym:$runtime" "$tool-dbgsym:$tool"; do
    has_dep "${p%%:*}" "${p##*:} (= $version)"
done
dpkg-deb -e "$(deb "$runtime")" "$work/control"
for lib in libvorex-daemon-control libvorex-platform; do
    grep -qx "$lib 1 $runtime (>= $version)" "$work/control/shlibs" || fail "shlibs lacks $lib"
done
grep -qx "activate-noawait ldconfig" "$work/control/triggers" || fail "the runtime package activates no ldconfig trigger"

echo "-- symbols"
# The symbols file is the lists of packaging/symbols, and nothing else.
packaging/symbols/debian-symbols.sh >"$work/symbols"
diff "$work/symbols" "$work/control/symbols" >&2 || fail "the symbols file is not packaging/symbols/*.symbols"
[ "$(grep -c "^ [^ ]*@Base 1.0.0$" "$work/symbols")" -eq "$(cat packaging/symbols/*.symbols | wc -l)" ] ||
    fail "the symbols file holds other names than the lists"
# dpkg-gensymbols, as the package build calls it, passes the libraries against
# that file and fails when a name is lost from them or gained beside it. A name
# that came in the version being built may go again unremarked (by design), so
# the mutations are checked as the next version's build would check them; the
# abi_exports tests hold the lists to the libraries at this version.
mkdir -p "$work/gensymbols/debian" "$work/unpacked"
cp debian/control debian/changelog "$work/gensymbols/debian/"
dpkg-deb -x "$(deb "$runtime")" "$work/gensymbols/root"
gensymbols() {
    (cd "$work/gensymbols" && dpkg-gensymbols -c4 -v"$2" -p"$runtime" -Proot -I"$1" -O/dev/null) >"$work/gensymbols.log" 2>&1
}
gensymbols "$work/symbols" "$version" || { cat "$work/gensymbols.log" >&2; fail "dpkg-gensymbols refuses the libraries"; }
first=$(head -n 1 "packaging/symbols/libvorex-platform.symbols")
grep -v "^ $first@" "$work/symbols" >"$work/symbols-lost"
sed "s/^ $first@.*/&\n vorex_not_exported@Base 1.0.0/" "$work/symbols" >"$work/symbols-gained"
for mutation in lost gained; do
    gensymbols "$work/symbols-$mutation" "$version+next" && fail "dpkg-gensymbols passes the libraries against a list with a name $mutation"
done

echo "-- contents"
for p in "${all_packages[@]}"; do
    dpkg-deb -c "$(deb "$p")" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | grep -v '/$' >"$work/$p.contents"
    grep -v '^\./usr/' "$work/$p.contents" && fail "$p has files outside /usr"
    dpkg-deb -x "$(deb "$p")" "$work/unpacked"
done
for p in "${packages[@]}"; do
    for f in copyright changelog.gz; do
        grep -qxF "./usr/share/doc/$p/$f" "$work/$p.contents" || fail "$p lacks /usr/share/doc/$p/$f"
    done
done
cmp -s debian/copyright "$work/unpacked/usr/share/doc/$tool/copyright" || fail "the copyright file is not debian/copyright"
expect_runtime=()
expect_dev=()
for lib in libvorex-daemon-control libvorex-platform; do
    expect_runtime+=("$libdir/$lib.so.$version" "$libdir/$lib.so.1 -> $lib.so.$version")
    expect_dev+=("$libdir/$lib.so -> $lib.so.1" "$libdir/pkgconfig/${lib#lib}.pc")
done
for f in Config ConfigVersion Targets; do expect_dev+=("$libdir/cmake/VorexDaemonControl/VorexDaemonControl$f.cmake"); done
while IFS= read -r header; do expect_dev+=("./usr/include/${header#./}"); done < <(cd include && find . -name '*.h' | sort)
expect_dev+=("./usr/share/man/man3/libvorex-daemon-control.3.gz")
for example in examples/*.c; do expect_dev+=("./usr/share/doc/$dev/$example"); done
expect_tool=("./usr/bin/dctl" "./usr/share/man/man1/dctl.1.gz" "./usr/share/man/man5/vorex-dml.5.gz"
    "./usr/share/bash-completion/completions/dctl" "./usr/share/lintian/overrides/dctl")
while IFS= read -r schema; do expect_tool+=("./usr/share/vorex/${schema#./}"); done < <(cd tools/schemas && find . -name '*.schema.json' | sort)
while IFS= read -r file; do expect_tool+=("./usr/share/doc/$tool/$file"); done < <(find examples/sysroot -type f | sort)
check_has() {
    local p=$1
    shift
    for entry in "$@"; do grep -qxF "$entry" "$work/$p.contents" || fail "$p lacks $entry"; done
}
check_has "$runtime" "${expect_runtime[@]}"
check_has "$dev" "${expect_dev[@]}"
check_has "$tool" "${expect_tool[@]}"
grep -v -e "^\./usr/share/doc/" "$work/$runtime.contents" | grep -v "^$libdir/libvorex-[a-z-]*\.so\.1" &&
    fail "the runtime package holds more than the libraries"
sed 's/ -> .*//' "$work/$dev.contents" "$work/$tool.contents" | grep "\.so\.1" && fail "a shared library outside the runtime package"
sort "$work"/*.contents | sed 's/ -> .*//' | grep -v "^\./usr/share/doc/" | uniq -d | grep . && fail "files in two packages"
# The completion and the pages are those of the sources.
cmp -s packaging/completion/dctl.bash "$work/unpacked/usr/share/bash-completion/completions/dctl" ||
    fail "the packaged completion is not packaging/completion/dctl.bash"

echo "-- stripped binaries, their debug symbols apart"
elf_files=("$work/unpacked/usr/bin/dctl" "$work/unpacked/$libdir"/libvorex-*.so.1.*)
for f in "${elf_files[@]}"; do
    # Whole listings, not pipes: grep -q would stop readelf early, and pipefail count that.
    sections=$(readelf -S "$f")
    grep -q '\.debug_' <<<"$sections" && fail "$f is not stripped"
    readelf -d "$f" | grep -E 'R(UN)?PATH' && fail "$f carries a run path in the package"
    id=$(readelf -n "$f" | sed -n 's/^ *Build ID: *//p')
    [ -n "$id" ] || fail "$f has no build id"
    debug=./usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    case "$f" in */dctl) p=$tool-dbgsym ;; *) p=$runtime-dbgsym ;; esac
    grep -qxF "$debug" "$work/$p.contents" || fail "$p lacks $debug, the debug symbols of $f"
    # readelf complains that a debug file has no interpreter, and fails.
    sections=$(readelf -S "$work/unpacked/$debug" 2>/dev/null || true)
    grep -q '\.debug_info' <<<"$sections" || fail "$debug holds no debug information"
done

echo "-- no build folder in any packaged file"
# Both builds ran below this checkout; neither may leave its path behind, in
# dctl's default root or in the debug information (compressed, so read plain).
find "$work/unpacked/usr/lib/debug" -name '*.debug' -type f -exec objcopy --decompress-debug-sections {} \;
grep -rlF -e "$source_dir" "$work/unpacked" && fail "packaged files name the build folder $source_dir"
grep -rlF -e "examples/sysroot" "$work/unpacked/usr/bin" && fail "the packaged dctl names the sample tree"

echo "-- lintian on the .changes (source and binaries)"
# Every tag up to pedantic fails, unless an override in debian/ says why it
# stands; the informational ones are shown. Lintian warns on stderr that it
# runs as root, which says nothing of the packages.
lintian_status=0
lintian --pedantic --display-info --fail-on error,warning,pedantic "$changes" >"$work/lintian.log" 2>/dev/null || lintian_status=$?
if [ $lintian_status -ne 0 ] || grep -q '^[EWP]: ' "$work/lintian.log"; then
    cat "$work/lintian.log" >&2
    fail "lintian"
fi
cat "$work/lintian.log"

# dpkg installs the packages into a root of its own, with its own package
# database: the maintainer scripts and triggers run, and the system's root and
# package database stay as they are. The system's own packages (libc6,
# libstdc++6) are not in that database, hence --force-depends. The ldconfig
# trigger would refresh this machine's cache, so a stand-in takes its place.
install_root=$work/root
mkdir -p "$install_root/var/lib/dpkg/info" "$install_root/var/lib/dpkg/updates" "$work/stub"
touch "$install_root/var/lib/dpkg/status"
printf '#!/bin/sh\nexit 0\n' >"$work/stub/ldconfig"
chmod +x "$work/stub/ldconfig"
pkg_dpkg() {
    PATH="$work/stub:$PATH" dpkg --root="$install_root" --force-script-chrootless --force-depends \
        --force-not-root --log=/dev/null "$@"
}
echo "-- dpkg -i into $install_root"
pkg_dpkg -i $(for p in "${packages[@]}"; do deb "$p"; done) >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i"; }
for p in "${packages[@]}"; do
    status=$(PATH="$work/stub:$PATH" dpkg-query --root="$install_root" -W -f='${Status}' "$p")
    [ "$status" = "install ok installed" ] || fail "dpkg says '$status' of $p"
done
grep -qx "prefix=/usr" "$install_root/$libdir/pkgconfig/vorex-daemon-control.pc" || fail "the .pc files do not say prefix=/usr"

tests/consumer/consume.sh --tree "$install_root/usr" --sysroot "$install_root"

echo "-- dctl and man as installed"
run() { env LD_LIBRARY_PATH="$install_root/$libdir" "$install_root/usr/bin/dctl" "$@"; }
# With no --root the packaged dctl reads the system's root, whatever folder it
# was built in: here that root has no definition files.
root_line=$(run --json list 2>/dev/null | grep -o '"root": *"[^"]*"' || true)
[ "$root_line" = '"root": "/"' ] || fail "the packaged dctl's default root is not /: $(run --json list 2>&1 | head -c 300)"
shown=$(run --root "$install_root/usr/share/doc/$tool/examples/sysroot" show routing) &&
    grep -q '^tag: *rtmd$' <<<"$shown" || fail "the packaged dctl does not read the packaged sample tree"
for page in man1/dctl.1 man5/vorex-dml.5 man3/libvorex-daemon-control.3; do
    name=$(basename "$page")
    text=$(MANWIDTH=80 man --warnings=w -l "$install_root/usr/share/man/$page.gz" 2>"$work/man.log") ||
        { cat "$work/man.log" >&2; fail "man $name"; }
    [ ! -s "$work/man.log" ] || { cat "$work/man.log" >&2; fail "man warns on $name"; }
    grep -q "^NAME" <<<"$text" || fail "man $name shows no NAME section"
done

echo "-- dpkg -r"
pkg_dpkg -r "$tool" "$dev" "$runtime" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r"; }
left=$(cd "$install_root" && { [ ! -e usr ] || find usr -type f -o -type l; })
[ -z "$left" ] || fail "dpkg -r left files behind: $left"

echo "-- the package build's tree under a prefix of its own (multiarch library folder)"
tests/consumer/consume.sh --install "$out/libvorex-daemon-control-$version/build/debian"
echo "packages ${all_packages[*]}: all pass"
