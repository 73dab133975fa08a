# Sourced by a test that installs from the build tree: the manifest there
# is the user's own, which `cmake --build build --target uninstall` reads,
# so it is put back as it was, or taken away if there was none, however
# the test ends.  Needs $build and $scratch.
kept_manifest=$scratch.manifest
rm -f "$kept_manifest"
[ -f "$build/install_manifest.txt" ] && cp "$build/install_manifest.txt" "$kept_manifest"
restore_manifest() {
	if [ -f "$kept_manifest" ]; then
		mv "$kept_manifest" "$build/install_manifest.txt"
	else
		rm -f "$build/install_manifest.txt"
	fi
}
trap restore_manifest EXIT
