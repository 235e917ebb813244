# What ./run, ./check and the other scripts share. Source it; it sets Root to the top of the project.
set -euo pipefail
Root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# install_packages OCCASION...: installs what tools/packages lists for them and this machine lacks.
install_packages() {
  local Occasion Packages Package Missing=() AsRoot=()
  while read -r Occasion Packages; do
    [[ " $* " == *" $Occasion "* ]] || continue
    for Package in $Packages; do
      [[ $(dpkg-query -W -f '${db:Status-Status}' "$Package" 2>/dev/null) == installed ]] || Missing+=("$Package")
    done
  done <"$Root/tools/packages"
  ((${#Missing[@]})) || return 0

  echo "Installing Debian packages: ${Missing[*]}" >&2
  ((EUID == 0)) || AsRoot=(sudo)
  "${AsRoot[@]}" apt-get update -qq </dev/null >&2
  "${AsRoot[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${Missing[@]}" \
    </dev/null >&2
}

# show_build_steps BUILD: reads ninja's lines off a terminal and says once how many steps the build takes, as soon as
# ninja names the first, keeping its step lines and CMake's own to itself. A line at a time, as it comes.
show_build_steps() {
  local Line Steps Told=
  while IFS= read -r Line; do
    if [[ $Line =~ ^\[[0-9]+/([0-9]+)\]\  ]]; then
      Steps=${BASH_REMATCH[1]}
      [[ $Told || $Line =~ \]\ (Re-checking\ globbed\ directories|Re-running\ CMake) ]] && continue
      echo "Building $1: $Steps steps"
      Told=1
    elif [[ ! $Line =~ ^(ninja:\ (Entering\ directory|no\ work\ to\ do)|--\ ) ]]; then
      printf '%s\n' "$Line"
    fi
  done
}

# build FLAVOUR FOLDER [TARGET...]: shows its progress on a terminal, elsewhere only a line when there is work, and
# leaves standard output alone. Builds in one folder take turns, so that scripts may start several machines at once.
build() (
  local Flavour=$1 Name=$2 Folder=$Root/$2 Lock
  shift 2
  mkdir -p "$Folder"
  exec {Lock}<"$Folder"
  flock "$Lock"
  if [[ ! -f $Folder/build.ninja ]]; then
    echo "Configuring the $Flavour build in $Name/" >&2
    cmake -S "$Root" -B "$Folder" -G Ninja -DCORVANE_FLAVOUR="$Flavour" >/dev/null
  fi
  if [[ -t 2 ]]; then
    ninja -C "$Folder" "$@" </dev/null >&2
  else
    ninja -C "$Folder" "$@" </dev/null 2>&1 | show_build_steps "the $Flavour build in $Name/" >&2
  fi
)
