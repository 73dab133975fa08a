# The many-machine tests' fixtures: 100,000 lines of dates and of counts,
# every 997th one refused, from a fixed seed.
#   awk -v dates=FILE -v counts=FILE -f lines.awk
BEGIN {
	srand(21)
	for (i = 0; i < 100000; i++) {
		if (i % 997 == 0) {
			print "soon 0:0:0" > dates
			print "soon" > counts
			continue
		}
		printf "%d/%d/%d %d:%d:%d\n", 1 + int(rand() * 12), 1 + int(rand() * 28),
			1900 + int(rand() * 200), int(rand() * 24), int(rand() * 60), int(rand() * 60) > dates
		printf "%d\n", int(rand() * 7e9) - 2e9 > counts
	}
}
