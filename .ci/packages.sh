# need_packages NAME...: installs the Debian packages among NAME that are not
# installed yet, updating the package lists once per run.
need_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ -z "${PCTSWAP_APT_UPDATED:-}" ]; then
    apt-get update
    PCTSWAP_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

# The project's version, as CMakeLists.txt declares it.
project_version() {
  sed -n 's/^project(pctswap VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt
}

# build_twice SCRATCH MAKE PATH...: runs MAKE FOLDER twice, one after the
# other, with two folders of SCRATCH at different depths, so that a path of
# the build that reached a package would show; then fails unless each PATH
# came out of both the same byte for byte.
build_twice() {
  local scratch=$1 make=$2 path
  shift 2
  local folders=("$scratch/first" "$scratch/second/in/a/deeper/folder")
  "$make" "${folders[0]}"
  "$make" "${folders[1]}"
  for path in "$@"; do
    if ! cmp "${folders[0]}/$path" "${folders[1]}/$path"; then
      echo "two builds of $path differ" >&2
      return 1
    fi
  done
}
