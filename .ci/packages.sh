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
