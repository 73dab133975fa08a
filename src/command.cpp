#include "command.h"

#include <array>

#include "offsets.h"
#include "stream.h"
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

void warn_if_unknown(const Program &program)
{
	if (zone_is_unknown())
		report(program.name, Message("warning: unknown time zone '", quote(zone_setting().tz), "'; using UTC"));
}

// A failed write must not end in a status of 0.
int put(const Program &program, std::string_view text)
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
	if (epoch && epoch->tm_gmtoff == 0 && epoch->tm_isdst == 0)
		warn_if_unknown(program);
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
	std::array<std::string_view, 2> operands;
	for (std::size_t i = 0; i < program.operands; i++)
		operands[i] = view_of(args[i]);
	Clock clock = Clock::single_run();
	Answer answer = program.convert({ operands.data(), program.operands }, clock);
	if (!answer) {
		report(program.name, answer.error().text());
		return static_cast<int>(Status::Failed);
	}
	if (answer->utc_like)
		warn_if_unknown(program);
	return put(program, answer->line);
}

}  // namespace

int run_command(const Program &program, int argc, char *const argv[])
{
	std::span<char *const> args(argv, static_cast<std::size_t>(argc));
	if (!args.empty())
		args = args.subspan(1);
	Refused refused = Refused::Unanswered;
	if (!args.empty()) {
		std::string_view first = view_of(args[0]);
		if (same_text(first, "--help"sv))
			return put(program, Text<4096>(program.usage, program.help));
		if (same_text(first, "--version"sv))
			return put(program, Text<256>(program.name, " " VERSION "\n", licence));
		if (same_text(first, "--blank"sv)) {
			refused = Refused::BlankLine;
			args = args.subspan(1);
		}
	}
	if (!args.empty() && same_text(view_of(args[0]), "--"sv))
		args = args.subspan(1);
	if (args.size() == 1 && same_text(view_of(args[0]), "-"sv))
		return stream(program, refused);
	// --blank is for a stream alone.
	if (refused == Refused::BlankLine)
		return usage(program, {});
	if (args.size() < program.operands)
		return usage(program, args.empty() ? std::string_view() : program.too_few);
	return single_run(program, args);
}

}  // namespace epochconv
