/*
 * Turns a command line into one of three kinds of run and returns the exit status. run_command
 * takes the options off the front, then answers --help or --version itself, hands a lone - to
 * stream, or passes the operands to single_run. What is asked for goes to standard output, while
 * complaints and usage go to standard error or through report, under the program's name.
 */
#include "command.h"

#include <array>

#include "glibc_zone.h"
#include "stream.h"
#include "stream_zone.h"
#include "system.h"
#include "zone.h"

#ifndef VERSION
#define VERSION "unknown"
#endif

namespace epochconv {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view licence =
	"Copyright (c) 2026 The epochconv authors\n"
	"License ISC: free to use, copy, modify and distribute, without warranty.\n";

enum class Status { Done = 0, Failed = 1, Usage = 2 };

void warn_unknown_zone(const Program &program)
{
	report(program.name, Message("warning: unknown time zone '", quote(zone_setting().tz), "'; using UTC"));
}

// Writes text on standard output; the status, which a failed write must
// not leave at 0.
int write_output(const Program &program, std::string_view text)
{
	Result<std::size_t, SystemError> written = write_all(standard_output, text);
	if (written)
		return static_cast<int>(Status::Done);
	report(program.name, Message("write error: ", describe(written.error())));
	return static_cast<int>(Status::Failed);
}

int stream(const Program &program, Refused refused)
{
	// Too large for the stack of a small program, and all zeros at first.
	static constinit StreamZone zone;
	std::optional<std::tm> epoch = zone.load();
	// The zone must be loaded first, as the test uses what load returns. An unknown zone is asked
	// about only when the Epoch's offset is zero without daylight time; with no Epoch time the
	// stream runs unwarned.
	if (epoch && offset_of(*epoch) == UtcOffset{ 0, false } && zone.unknown())
		warn_unknown_zone(program);
	return run_stream(program, zone, standard_input, standard_output, refused);
}

int usage(const Program &program, std::string_view why)
{
	if (!why.empty())
		report(program.name, why);
	(void)write_all(standard_error, program.usage);
	return static_cast<int>(Status::Usage);
}

int single_run(const Program &program, std::span<char *const> args)
{
	std::array<std::string_view, max_operands> operands;
	// Reads args without a bounds check: run_command has already made sure there are at least
	// operand_count of them.
	for (std::size_t i = 0; i < program.operand_count; i++)
		operands[i] = view_of(args[i]);
	GlibcZone zone;
	Answer answer = program.convert({ operands.data(), program.operand_count }, zone);
	if (!answer) {
		report(program.name, answer.error().text());
		return static_cast<int>(Status::Failed);
	}
	// The warning comes before the line is written, and a refused operand returns earlier without
	// it.
	if (answer->utc_like && zone_is_unknown())
		warn_unknown_zone(program);
	return write_output(program, answer->line);
}

}  // namespace

int run_command(const Program &program, int argc, char *const argv[])
{
	std::span<char *const> args(argv, static_cast<std::size_t>(argc));
	// argc may be 0, and then there is no program name to drop.
	if (!args.empty())
		args = args.subspan(1);
	Refused refused = Refused::Unanswered;
	if (!args.empty()) {
		std::string_view first = view_of(args[0]);
		if (same_text(first, "--help"sv))
			return write_output(program, Text<4096>(program.usage, program.help));
		if (same_text(first, "--version"sv))
			return write_output(program, Text<256>(program.name, " " VERSION "\n", licence));
		if (same_text(first, "--blank"sv)) {
			refused = Refused::BlankLine;
			args = args.subspan(1);
		}
	}
	// Options are matched once, in order, so after -- a --help is an operand, yet a lone - still
	// means the stream: "--blank -- -" streams with blank lines.
	if (!args.empty() && same_text(view_of(args[0]), "--"sv))
		args = args.subspan(1);
	if (args.size() == 1 && same_text(view_of(args[0]), "-"sv))
		return stream(program, refused);
	// --blank is for a stream alone.
	if (refused == Refused::BlankLine)
		return usage(program, {});
	if (args.size() < program.operand_count)
		return usage(program, args.empty() ? std::string_view() : program.too_few);
	return single_run(program, args);
}

}  // namespace epochconv
