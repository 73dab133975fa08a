/* The least a seconds-to-date conversion can do: the same platform calls. */
#define _GNU_SOURCE
#include <stdio.h>
#include <time.h>

int main(int argc, char *argv[])
{
	struct tm tm = { 0 };
	char buf[80];

	(void)argc;
	strptime(argv[1], "%s", &tm);
	strftime(buf, sizeof buf, "-fromtime=%m/%d/%Y -fromtime=%H:%M", &tm);
	puts(buf);
	return 0;
}
