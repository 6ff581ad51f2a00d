# Sourced by the benchmark scripts: a scratch folder with a private Wine state
# inside it, removed (and that Wine and its Xvfb stopped) when the script ends.
#
#   . "$here/bench-env.sh" NAME    sets env_sh, work (/tmp/kestrel-NAME.*) and state
env_sh="$(cd "$(dirname "${BASH_SOURCE[0]}")/../win" && pwd)/wine-env.sh"
work="$(mktemp -d "/tmp/kestrel-${1:?bench-env.sh: a name}.XXXXXX")"
state="$work/wine"
trap '"$env_sh" stop "$state" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
