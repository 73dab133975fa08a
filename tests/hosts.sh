# Three hosts on this machine for a test, sourced by it: network namespaces
# ${host_ns[1..3]}, each joined to $hub by a veth pair, with addresses only
# inside them, and an sshd in each on a port of its own, with a host key, a
# user key and a config made in $scratch.  Each sshd runs in a mount
# namespace of its own where the user's home is an empty folder,
# $scratch/homeN, /run a fresh one, and $scratch is seen as /run/ec (the
# home may hold $scratch, and the sshd must still read its config).
# `in_hub CMD` runs a command on the hub, where ssh -F $scratch/ssh_config
# reaches host1, host2 and host3.  `start_sshd N [SCRIPT]` starts host N's
# sshd anew, SCRIPT run in its mount namespace first (as root; it may
# mount over what the host's programs see); `stop_host N` kills every
# process of host N; `cut_link N` and `mend_link N` take its link down and up.
# Needs $scratch; sets a trap that stops every process of the hosts and
# removes the namespaces.  Exits 77 where the machine has no network or
# mount namespaces, or lacks a tool.

for tool in ip sshd ssh ssh-keygen unshare mount; do
	command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "no $tool: skipped"; exit 77; }
done
. "$(dirname "${BASH_SOURCE[0]}")/namespaces.sh"
need_mount_namespace "the hosts' homes"
sshd=$(command -v sshd || echo /usr/sbin/sshd)
suffix=$$
hub=ec-hub-$suffix
host_ns=("" "ec-host1-$suffix" "ec-host2-$suffix" "ec-host3-$suffix")
sshd_pids=("" "" "" "")
stop_host() {
	local pids
	pids=$(ip netns pids "${host_ns[$1]}" 2>/dev/null) || true
	[ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
	[ -z "${sshd_pids[$1]}" ] || wait "${sshd_pids[$1]}" 2>/dev/null || true
	sshd_pids[$1]=""
}
stop_hosts() {
	local n
	for n in 1 2 3; do stop_host "$n"; done
	for ns in "$hub" "${host_ns[@]:1}"; do
		ip netns del "$ns" 2>/dev/null || true
	done
}
trap stop_hosts EXIT
if ! ip netns add "$hub" 2>/dev/null; then
	echo "no network namespaces here (ip netns add failed): skipped"
	exit 77
fi
in_hub() { ip netns exec "$hub" "$@"; }

mkdir -p "$scratch"
ssh-keygen -q -t ed25519 -N '' -C host -f "$scratch/host_key"
ssh-keygen -q -t ed25519 -N '' -C user -f "$scratch/user_key"
cp "$scratch/user_key.pub" "$scratch/authorized_keys"
user=$(id -un)
home=$(getent passwd "$user" | cut -d: -f6)
: >"$scratch/known_hosts"
{
	for n in 1 2 3; do printf 'Host host%s\n\tHostName 10.77.%s.2\n\tPort 220%s\n' "$n" "$n" "$n"; done
	cat <<EOF
Host *
	User $user
	IdentityFile $scratch/user_key
	IdentitiesOnly yes
	UserKnownHostsFile $scratch/known_hosts
	GlobalKnownHostsFile /dev/null
	StrictHostKeyChecking yes
	BatchMode yes
	ConnectTimeout 5
EOF
} >"$scratch/ssh_config"

# Host N's sshd, in a mount namespace where its home is $scratch/homeN.
start_sshd() {
	local n=$1 script=${2:-:}
	stop_host "$n"
	ip netns exec "${host_ns[$n]}" unshare -m sh -c '
		set -e
		mount --make-rprivate /
		mount -t tmpfs tmpfs /run && mkdir -m 755 /run/sshd /run/ec
		mount --bind "$1" /run/ec
		mount --bind "/run/ec/home$2" "$3"
		eval "$4"
		exec "$5" -D -e -f "/run/ec/sshd$2.conf"' sh "$scratch" "$n" "$home" "$script" "$sshd" \
		2>>"$scratch/sshd$n.log" &
	sshd_pids[$n]=$!
	wait_for_sshd "$n"
}
wait_for_sshd() {
	local try
	for ((try = 0; try < 50; try++)); do
		in_hub ssh -F "$scratch/ssh_config" "host$1" true 2>/dev/null && return
		sleep 0.1
	done
	in_hub ssh -F "$scratch/ssh_config" "host$1" true || { cat "$scratch"/sshd*.log; echo "host$1: no sshd"; exit 1; }
}
# The far end of host N's link down: the hub's packets to it vanish without
# an answer, as in a network partition.
# A fixed neighbour entry keeps the hub from learning that the host is gone.
cut_link() {
	local mac
	mac=$(ip -n "${host_ns[$1]}" -o link show "eth$1" | sed 's/.*link\/ether \([^ ]*\).*/\1/')
	ip -n "$hub" neigh replace "10.77.$1.2" lladdr "$mac" dev "hub$1" nud permanent
	ip -n "${host_ns[$1]}" link set "eth$1" down
}
mend_link() { ip -n "${host_ns[$1]}" link set "eth$1" up; }

# host N: 10.77.N.2, its sshd on port 220N.
make_host() {
	local n=$1 ns=${host_ns[$1]}
	ip netns add "$ns"
	ip -n "$hub" link add "hub$n" type veth peer name "eth$n" netns "$ns"
	ip -n "$hub" addr add "10.77.$n.1/24" dev "hub$n"
	ip -n "$ns" addr add "10.77.$n.2/24" dev "eth$n"
	ip -n "$hub" link set "hub$n" up
	ip -n "$ns" link set "eth$n" up
	ip -n "$ns" link set lo up
	mkdir -p "$scratch/home$n"
	cat >"$scratch/sshd$n.conf" <<EOF
ListenAddress 10.77.$n.2
Port 220$n
HostKey /run/ec/host_key
AuthorizedKeysFile /run/ec/authorized_keys
PidFile /run/sshd$n.pid
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
PrintMotd no
EOF
	echo "[10.77.$n.2]:220$n $(cat "$scratch/host_key.pub")" >>"$scratch/known_hosts"
}
in_hub ip link set lo up
for n in 1 2 3; do
	make_host "$n"
	start_sshd "$n"
done
