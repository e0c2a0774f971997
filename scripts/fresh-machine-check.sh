#!/bin/sh
# Checks the README's two commands on a fresh Debian 12: makes a minimal bookworm root file system
# with debootstrap, clones this repository's committed HEAD into it, and runs `./make.sh run` and
# `./make.sh test` as root in a chroot, from nothing (no make, no compiler, no Node). Prints the wall
# time of each. Run by hand as root, not in CI: it needs network for apt and npm and takes a while.
#
# Usage: scripts/fresh-machine-check.sh [FOLDER]
#   FOLDER  a new or empty folder for the root file system and the logs (default: a new folder
#           under /var/tmp); it is kept afterwards for inspection, unmounted.
# Environment: MIRROR, the Debian mirror (default: the bookworm mirror of this machine's apt
# sources); JOBS, handed to the build (default: the Makefile's, every core).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "fresh-machine-check: run as root (debootstrap, mount, chroot)" >&2; exit 2; }

folder=${1:-$(mktemp -d /var/tmp/benthorix-fresh.XXXXXX)}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
[ -z "$(ls -A "$folder")" ] || { echo "fresh-machine-check: $folder is not empty" >&2; exit 2; }
root="$folder/rootfs"

# The bookworm mirror that this machine's apt already uses, from deb822 or one-line sources.
host_mirror() {
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -r "$f" ] || continue
    awk 'function flush() { if (uri != "" && is_bookworm) { print uri; done = 1; exit } uri = ""; is_bookworm = 0 }
         /^[ \t]*#/ { next }
         /^[ \t]*$/ { flush(); next }
         tolower($1) == "uris:" { uri = $2 }
         tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == "bookworm") is_bookworm = 1 }
         END { if (!done && uri != "" && is_bookworm) print uri }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -r "$f" ] || continue
    sed -n 's/\[[^]]*\]//; s/^deb[ \t]\{1,\}//p' "$f" | awk '$2 == "bookworm" { print $1 }'
  done
}
mirror=${MIRROR:-$(host_mirror | head -n 1)}

if ! command -v debootstrap >/dev/null 2>&1; then
  echo "installing: debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

mounted=
cleanup() {
  for m in $mounted; do umount -R "$root/$m" 2>/dev/null || umount -lR "$root/$m" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== debootstrap --variant=minbase bookworm into $root"
start=$(date +%s)
# shellcheck disable=SC2086 # an empty mirror lets debootstrap choose its own
debootstrap --variant=minbase bookworm "$root" $mirror >"$folder/debootstrap.log" 2>&1 ||
  { tail -n 20 "$folder/debootstrap.log"; exit 1; }
echo "   $(($(date +%s) - start)) s"

git clone --quiet --no-hardlinks "$here" "$root/root/benthorix"
# The chroot reaches the registries through this machine's network: its resolver, and the
# certificate authorities it trusts, since a proxy on the way may sign with its own and Node trusts
# only its built-in list unless told.
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# An installed system names localhost in /etc/hosts; a minbase tree has no such file.
[ -e "$root/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
extra_ca=
if [ -r /etc/ssl/certs/ca-certificates.crt ]; then
  cp -L /etc/ssl/certs/ca-certificates.crt "$root/etc/host-ca-certificates.crt"
  extra_ca=/etc/host-ca-certificates.crt
fi
mount -t proc proc "$root/proc" && mounted="proc $mounted"
mount -t sysfs sysfs "$root/sys" && mounted="sys $mounted"
mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" && mounted="dev $mounted"

# One README command in the chroot, with a clean environment as a fresh login would have it.
# Prints its wall time; its output goes to the terminal and to FOLDER/<name>.log.
readme_command() {
  name=$1
  echo "== ./make.sh $name (log: $folder/$name.log)"
  start=$(date +%s)
  { chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${JOBS:+JOBS=$JOBS} \
      ${extra_ca:+NODE_EXTRA_CA_CERTS=$extra_ca} \
      sh -c "cd /root/benthorix && ./make.sh $name" 2>&1; echo $? >"$folder/$name.rc"; } | tee "$folder/$name.log"
  rc=$(cat "$folder/$name.rc")
  seconds=$(($(date +%s) - start))
  echo "== ./make.sh $name: exit $rc after $((seconds / 60)) min $((seconds % 60)) s"
  echo "./make.sh $name: exit $rc, $seconds s" >>"$folder/times.txt"
  [ "$rc" -eq 0 ]
}

status=0
readme_command run || status=1
readme_command test || status=1
echo "== wall times (also in $folder/times.txt):"
cat "$folder/times.txt"
exit $status
