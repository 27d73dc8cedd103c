#!/usr/bin/env bash
# A camera card read as slowly as through a USB 2 card reader, for the benchmarks:
#
#   scripts/slowcard.sh up DIR SIZE_MB   makes DIR/card.img (ext4), mounts it on DIR/mnt
#                                        through a loop device and prints the mount point
#   scripts/slowcard.sh run DIR RATE_MIB COMMAND...
#                                        runs COMMAND in a block-I/O control group that may
#                                        read the loop device at most RATE_MIB MiB/s
#   scripts/slowcard.sh down DIR         unmounts, frees the loop device and the group
#
# The limit is the kernel's block-I/O throttle (cgroup v1 blkio.throttle.read_bps_device,
# or io.max on a unified hierarchy) on the loop device's own numbers, so only reads that
# reach the device are slowed: whoever measures drops the page cache first
# (TOVRA_BENCH_DROP_CACHES=1 makes the viewer benchmark do it before every cold open and
# every peer run). Needs root.
set -euo pipefail
action=${1:-}
dir=${2:-}
[ -n "$action" ] && [ -n "$dir" ] || {
  sed -n '2,15p' "$0"
  exit 2
}
group_name=tovra-slowcard
v1=/sys/fs/cgroup/blkio
v2=/sys/fs/cgroup

loop_of() { findmnt -n -o SOURCE "$dir/mnt" 2>/dev/null || true; }

case "$action" in
up)
  size=${3:-2048}
  mkdir -p "$dir/mnt"
  if [ -z "$(loop_of)" ]; then
    rm -f "$dir/card.img"
    truncate -s "${size}M" "$dir/card.img"
    mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 "$dir/card.img"
    loop=$(losetup -f --show "$dir/card.img")
    mount "$loop" "$dir/mnt"
  fi
  echo "$dir/mnt"
  ;;
run)
  rate=${3:?rate in MiB/s}
  shift 3
  loop=$(loop_of)
  [ -n "$loop" ] || {
    echo "slowcard: $dir/mnt is not mounted (run: $0 up $dir)" >&2
    exit 1
  }
  numbers=$(lsblk -dno MAJ:MIN "$loop" | tr -d ' ')
  bytes=$((rate * 1024 * 1024))
  if [ -d "$v1" ]; then
    group=$v1/$group_name
    mkdir -p "$group"
    echo "$numbers $bytes" >"$group/blkio.throttle.read_bps_device"
  else
    group=$v2/$group_name
    mkdir -p "$group"
    echo "+io" >"$v2/cgroup.subtree_control" 2>/dev/null || true
    echo "$numbers rbps=$bytes" >"$group/io.max"
  fi
  # The command (and everything it starts) joins the group before it runs.
  exec bash -c 'echo $$ > "$1/cgroup.procs"; shift; exec "$@"' slowcard "$group" "$@"
  ;;
down)
  loop=$(loop_of)
  if [ -n "$loop" ]; then
    umount "$dir/mnt"
    losetup -d "$loop"
  fi
  rm -f "$dir/card.img"
  for group in "$v1/$group_name" "$v2/$group_name"; do
    [ -d "$group" ] && rmdir "$group" 2>/dev/null || true
  done
  ;;
*)
  sed -n '2,15p' "$0"
  exit 2
  ;;
esac
