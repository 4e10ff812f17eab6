# What the install checks share, sourced by them: fail, a scratch folder $work removed at the
# end, and the tools they need (which scripts/setup installs).

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# require_tools TOOL...: fails naming the first tool that is missing.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing; scripts/setup installs it"
    done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
