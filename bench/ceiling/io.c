/* The I/O ceiling of a stream: each line of standard input found and a
 * fixed answer written for it, through 64 KiB reads and writes, and no
 * conversion at all.  What a stream costs a line can come no lower. */
#include <string.h>
#include <unistd.h>

static char in[1 << 16], out[1 << 16];

int main(void)
{
	static const char answer[] = "seconds since the Epoch: 1783180800\n";
	size_t held = 0, used = 0;
	ssize_t got;
	while ((got = read(0, in + held, sizeof in - held)) > 0) {
		char *at = in, *end = in + held + (size_t)got, *newline;
		while ((newline = memchr(at, '\n', (size_t)(end - at))) != NULL) {
			if (used + sizeof answer > sizeof out) {
				if (write(1, out, used) != (ssize_t)used)
					return 1;
				used = 0;
			}
			memcpy(out + used, answer, sizeof answer - 1);
			used += sizeof answer - 1;
			at = newline + 1;
		}
		held = (size_t)(end - at);
		memmove(in, at, held);
	}
	return write(1, out, used) == (ssize_t)used ? 0 : 1;
}
