# Sourced by the build scripts: one compiler cache for every build and every clone of the tree on
# this machine. Paths are taken relative to the clone, so a fresh clone in another folder still
# hits what an earlier run built.
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/lumenvale/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
