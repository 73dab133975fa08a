# Two hosts on this machine for a test, sourced by it: network namespaces
# $host1 and $host2, each joined to $hub by a veth pair, with addresses
# only inside them, and an sshd in each on a port of its own, with a host
# key, a user key and a config made in $scratch.  Each sshd runs in a
# mount namespace of its own where the user's home is an empty folder,
# $scratch/home1 or $scratch/home2, and /run a fresh one, so that nothing
# of the machine's is read or written.  `in_hub CMD` runs a command on the
# hub, where ssh -F $scratch/ssh_config reaches host1 and host2.
# Needs $scratch; sets a trap that stops every daemon by its PID and
# removes the namespaces.  Exits 77 where the machine has no network
# namespaces, or lacks a tool.

for tool in ip sshd ssh ssh-keygen unshare mount; do
	command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "no $tool: skipped"; exit 77; }
done
sshd=$(command -v sshd || echo /usr/sbin/sshd)
suffix=$$
hub=ec-hub-$suffix host1=ec-host1-$suffix host2=ec-host2-$suffix
sshd_pids=()
stop_hosts() {
	local pid
	for pid in "${sshd_pids[@]}"; do
		kill "$pid" 2>/dev/null || true
		wait "$pid" 2>/dev/null || true
	done
	for ns in "$hub" "$host1" "$host2"; do
		ip netns del "$ns" 2>/dev/null || true
	done
}
trap stop_hosts EXIT
if ! ip netns add "$hub" 2>/dev/null; then
	echo "no network namespaces here (ip netns add failed): skipped"
	exit 77
fi
ip netns add "$host1"
ip netns add "$host2"
in_hub() { ip netns exec "$hub" "$@"; }

mkdir -p "$scratch"
ssh-keygen -q -t ed25519 -N '' -C host -f "$scratch/host_key"
ssh-keygen -q -t ed25519 -N '' -C user -f "$scratch/user_key"
cp "$scratch/user_key.pub" "$scratch/authorized_keys"
user=$(id -un)
home=$(getent passwd "$user" | cut -d: -f6)
: >"$scratch/known_hosts"
cat >"$scratch/ssh_config" <<EOF
Host host1
	HostName 10.77.1.2
	Port 2201
Host host2
	HostName 10.77.2.2
	Port 2202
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

# host N: 10.77.N.2, its sshd on port 220N.
make_host() {
	local n=$1 ns=$2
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
HostKey $scratch/host_key
AuthorizedKeysFile $scratch/authorized_keys
PidFile $scratch/sshd$n.pid
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
PrintMotd no
EOF
	echo "[10.77.$n.2]:220$n $(cat "$scratch/host_key.pub")" >>"$scratch/known_hosts"
	ip netns exec "$ns" unshare -m sh -c '
		mount --make-rprivate / &&
		mount -t tmpfs tmpfs /run && mkdir -m 755 /run/sshd &&
		mount --bind "$1" "$2" &&
		exec "$3" -D -e -f "$4"' sh "$scratch/home$n" "$home" "$sshd" "$scratch/sshd$n.conf" \
		2>>"$scratch/sshd$n.log" &
	sshd_pids+=("$!")
}
make_host 1 "$host1"
make_host 2 "$host2"
in_hub ip link set lo up

# Each sshd answers within a few seconds, or the test cannot run.
for h in host1 host2; do
	for ((try = 0; try < 50; try++)); do
		in_hub ssh -F "$scratch/ssh_config" "$h" true 2>/dev/null && break
		sleep 0.1
	done
	in_hub ssh -F "$scratch/ssh_config" "$h" true || { cat "$scratch"/sshd*.log; echo "$h: no sshd"; exit 1; }
done
