/* The least a date-to-seconds conversion can do: the same platform calls. */
#include <stdio.h>
#include <time.h>

int main(int argc, char *argv[])
{
	struct tm tm = { 0 };
	int year;

	(void)argc;
	sscanf(argv[1], "%d/%d/%d", &tm.tm_mon, &tm.tm_mday, &year);
	sscanf(argv[2], "%d:%d:%d", &tm.tm_hour, &tm.tm_min, &tm.tm_sec);
	tm.tm_year = year - 1900;
	tm.tm_mon -= 1;
	tm.tm_isdst = -1;
	printf("seconds since the Epoch: %ld\n", (long)mktime(&tm));
	return 0;
}
