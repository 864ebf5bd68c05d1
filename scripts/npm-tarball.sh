# Sourced by scripts/setup.sh and scripts/build_llama_cuda: fetches pinned npm tarballs.
# Needs: $cache (the download cache folder) and a log function.

# fetch_tarball NAME@VERSION INTEGRITY -> prints the unpacked folder
# The tarball comes from `npm pack` (the tarball only: no dependencies, no install scripts), is
# checked against the registry's sha512 integrity pinned by the caller, and is unpacked into the
# cache once; a second call with the same integrity needs no network.
fetch_tarball() {
    local package=$1 integrity=$2
    local safe=${package//\//_}; safe=${safe//@/_}
    local dir=$cache/$safe
    if [ -f "$dir/.verified" ] && [ "$(cat "$dir/.verified")" = "$integrity" ]; then
        echo "$dir"; return
    fi
    rm -rf "$dir"; mkdir -p "$dir/pack"
    log "fetching $package" >&2
    (cd "$dir/pack" && npm pack --silent "$package" >/dev/null)
    local tgz; tgz=$(ls "$dir"/pack/*.tgz)
    local actual; actual="sha512-$(openssl dgst -sha512 -binary "$tgz" | base64 -w0)"
    if [ "$actual" != "$integrity" ]; then
        log "integrity mismatch for $package: expected $integrity, got $actual" >&2
        rm -rf "$dir"; exit 1
    fi
    mkdir -p "$dir/unpacked"
    tar -xzf "$tgz" -C "$dir/unpacked"
    echo "$integrity" > "$dir/.verified"
    echo "$dir"
}
