# Sourced by a test that needs a mount namespace of its own: exits 77, with
# the true reason, where this machine cannot make one, as unshare -m needs
# CAP_SYS_ADMIN and a '/' that is a mount point, which a chroot's is not.
#
#   need_mount_namespace WHAT
need_mount_namespace() {
	local why
	if ! command -v unshare >/dev/null; then
		echo "no unshare for $1: skipped"
		exit 77
	fi
	why=$(unshare -m true 2>&1) && return
	if [ "$(id -u)" -ne 0 ]; then
		echo "no mount namespace for $1: it needs root: skipped"
	elif command -v mountpoint >/dev/null && ! mountpoint -q /; then
		echo "no mount namespace for $1: '/' is not a mount point, as in a chroot: skipped"
	else
		echo "no mount namespace for $1: ${why:-unshare -m failed}: skipped"
	fi
	exit 77
}
