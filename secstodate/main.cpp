// secstodate: main hands its arguments to the command line both programs share.
#include "secstodate.h"
#include "command/command.h"

int main(int argc, char *argv[])
{
	return epochconv::run_command(epochconv::secstodate, argc, argv);
}
