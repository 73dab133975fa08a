#include "command/command.h"

#include <array>

#include "glibc/glibc_zone.h"
#include "command/lines.h"
#include "stream/stream_zone.h"
#include "ground/system.h"
#include "glibc/loaded_zone.h"
#include "glibc/zone.h"

#ifndef VERSION
#define VERSION "unknown"
#endif
#ifndef PACKAGE
#define PACKAGE "epochconv"
#endif

namespace epochconv {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view licence =
	"Copyright (c) 2026 The epochconv authors\n"
	"License ISC: free to use, copy, modify and distribute, without warranty.\n";

// The command line as read: what to do, and how.
struct CommandLine {
	enum class Action { Convert, Stream, Help, Version, ZoneFiles } action;
	Checking checking;
	Refused refused;
	// The first operands, one more than a conversion takes, and how many
	// there were in all.
	std::array<std::string_view, max_operands + 1> operands;
	std::size_t operand_count;
};

enum class Option { Help, Version, Blank, Strict, ZoneFiles };

struct OptionName {
	std::string_view name;
	Option option;
};
constexpr std::array<OptionName, 5> long_options{ { { "help", Option::Help },
						     { "version", Option::Version },
						     { "zone-files", Option::ZoneFiles },
						     { "blank", Option::Blank },
						     { "strict", Option::Strict } } };

// A long option, as getopt_long reads one: its name or the start of only
// one name, and no value after an =.
Result<Option, Refusal> read_long_option(std::string_view arg)
{
	std::string_view name = slice(arg, 2, find_byte(arg, '=') - 2);
	const OptionName *found = nullptr;
	std::size_t matches = 0;
	for (const OptionName &option : long_options)
		if (begins_with(option.name, name)) {
			found = &option;
			matches++;
		}
	if (matches != 1)
		return Failure{ Refusal("unrecognized option '", Quoted{ arg }, "'") };
	if (name.size() + 2 < arg.size())
		return Failure{ Refusal("option '--", found->name, "' doesn't allow an argument") };
	return found->option;
}

// Options anywhere before a lone --, which ends them; an argument that
// begins with - and a letter is an option too, and there are no short
// ones.  Any other argument is an operand: -, -5 and -1/1/1970 among them.
Result<CommandLine, Refusal> read_arguments(std::span<char *const> args)
{
	CommandLine line{ CommandLine::Action::Convert, Checking::AsGlibc, Refused::Unanswered, {}, 0 };
	bool options_end = false;
	for (char *const arg_text : args) {
		std::string_view arg = view_of(arg_text);
		if (!options_end && same_text(arg, "--"sv)) {
			options_end = true;
		} else if (!options_end && begins_with(arg, "--"sv)) {
			Result<Option, Refusal> option = read_long_option(arg);
			if (!option)
				return Failure{ option.error() };
			if (*option == Option::Help || *option == Option::Version) {
				line.action = *option == Option::Help ? CommandLine::Action::Help : CommandLine::Action::Version;
				return line;
			}
			if (*option == Option::ZoneFiles)
				line.action = CommandLine::Action::ZoneFiles;
			if (*option == Option::Blank)
				line.refused = Refused::BlankLine;
			if (*option == Option::Strict)
				line.checking = Checking::Strict;
		} else if (!options_end && arg.size() >= 2 && arg[0] == '-' && is_alpha(arg[1])) {
			return Failure{ Refusal("invalid option -- '", Quoted{ slice(arg, 1, 1) }, "'") };
		} else {
			if (line.operand_count < line.operands.size())
				line.operands[line.operand_count] = arg;
			line.operand_count++;
		}
	}
	return line;
}

// What the operands make of the command line: a stream, or a conversion
// with enough of them; or what is wrong with them.
Result<CommandLine, Refusal> check_operands(const Program &program, CommandLine line)
{
	if (line.action == CommandLine::Action::ZoneFiles && line.operand_count > 0)
		return Failure{ Refusal("extra operand '", Quoted{ line.operands[0] }, "' with '--zone-files'") };
	if (line.action != CommandLine::Action::Convert)
		return line;
	if (line.operand_count == 0)
		return Failure{ Refusal("missing operand") };
	if (same_text(line.operands[0], "-"sv)) {
		if (line.operand_count > 1)
			return Failure{ Refusal("extra operand '", Quoted{ line.operands[1] }, "' after '-'") };
		line.action = CommandLine::Action::Stream;
		return line;
	}
	if (line.refused == Refused::BlankLine)
		return Failure{ Refusal("'--blank' needs '-'") };
	if (line.operand_count < program.operand_count)
		return Failure{ Refusal(program.too_few) };
	return line;
}

// Writes text on standard output; the status, which a failed write must
// not leave at 0.
Status write_output(const Program &program, std::string_view text)
{
	Result<std::size_t, SystemError> written = write_all(standard_output, text);
	if (written)
		return Status::Done;
	report(program.name, Message("write error: ", describe(written.error())));
	return Status::Failed;
}

// Whether glibc would read the zone from the stream's own input, as with
// TZ=/proc/self/fd/0: it would take the lines for a zone file.
bool zone_is_input(const ZoneSetting &setting)
{
	FileStatus zone = identify(zone_file(setting)).file, input = descriptor_status(standard_input);
	return zone.exists && input.exists && zone.device_major == input.device_major &&
	       zone.device_minor == input.device_minor && zone.inode == input.inode;
}

Status stream(const Program &program, const CommandLine &line)
{
	// Too large for the stack of a small program, and all zeros at first.
	static constinit StreamZone zone;
	if (ZoneSetting setting = zone_setting(); zone_is_input(setting)) {
		report(program.name, Message("time zone '", quote(setting.tz), "' is the stream's own input"));
		return Status::Failed;
	}
	zone.load();
	if (zone.loaded().fault != ZoneFault::None) {
		if (line.checking == Checking::Strict) {
			report(program.name, zone_refusal(zone.loaded()).text());
			return Status::Failed;
		}
		report(program.name, warning_text(zone_warning(zone.loaded())));
	}
	return run_stream(program, zone, { standard_input, standard_output, line.refused, line.checking });
}

// The warnings of a conversion, then of an extra operand, and last of the
// zone, where its answer may come of a zone at fault.
void report_warnings(const Program &program, const Converted &converted, const Warnings &warnings,
		     std::optional<std::string_view> extra, GlibcZone &zone)
{
	for (const Warning &warning : warnings.all())
		report(program.name, warning_text(warning));
	if (extra)
		report(program.name, warning_text(extra_operand_warning(*extra)));
	if (zone.fault_behind(converted.offset) != ZoneFault::None)
		report(program.name, warning_text(zone_warning(zone.loaded())));
}

Status single_run(const Program &program, const CommandLine &line)
{
	bool strict = line.checking == Checking::Strict;
	GlibcZone zone;
	if (strict && zone.loaded().fault != ZoneFault::None) {
		report(program.name, zone_refusal(zone.loaded()).text());
		return Status::Failed;
	}
	Warnings warnings;
	Answer answer = program.convert({ line.operands.data(), program.operand_count }, zone, warnings, line.checking);
	// One message a run where it is refused: an extra operand is named only
	// where the others were converted.
	std::optional<std::string_view> extra;
	if (line.operand_count > program.operand_count)
		extra = line.operands[program.operand_count];
	if (answer && strict && extra)
		answer = Failure{ extra_operand_refusal(*extra) };
	if (!answer) {
		report(program.name, answer.error().text());
		return Status::Failed;
	}
	report_warnings(program, *answer, warnings, extra, zone);
	return write_output(program, answer->line);
}

// What glibc reads for TZ, for a recipe that ships the zone to run as here:
// the zone file, and posixrules where a rule without dates takes them from
// it, or else the rule itself, each a name and a value ended by NULs.  A
// zone that glibc reads otherwise than its user would expect is refused.
Status zone_files(const Program &program)
{
	GlibcZone zone;
	const LoadedZone &loaded = zone.loaded();
	if (loaded.fault != ZoneFault::None) {
		report(program.name, zone_refusal(loaded).text());
		return Status::Failed;
	}
	using namespace std::string_view_literals;
	const ZoneFiles &files = loaded.files;
	Status status = Status::Done;
	// The value apart, as a rule may be longer than any buffer here.
	auto put = [&](std::string_view name, std::string_view value) {
		for (std::string_view piece : { name, "\0"sv, value, "\0"sv })
			if (status == Status::Done)
				status = write_output(program, piece);
	};
	if (loaded.tzif)
		put("zone"sv, files.path.view());
	else
		put("rule"sv, loaded.rule ? files.setting.name : "UTC0"sv);
	if (loaded.uses_defaults && identify(files.defaults).file.exists)
		put("posixrules"sv, files.defaults.view());
	return status;
}

Status run(const Program &program, int argc, char *const argv[])
{
	std::span<char *const> args(argv, static_cast<std::size_t>(argc));
	Result<CommandLine, Refusal> line = read_arguments(args.empty() ? args : args.subspan(1));
	if (line)
		line = check_operands(program, *line);
	if (!line) {
		report(program.name, Message(line.error().text(), "\nTry '", program.name, " --help' for more information."));
		return Status::Usage;
	}
	switch (line->action) {
	case CommandLine::Action::Help:
		return write_output(program, Text<4096>(program.usage, program.help));
	case CommandLine::Action::Version:
		return write_output(program, Text<256>(program.name, " (" PACKAGE ") " VERSION "\n", licence));
	case CommandLine::Action::ZoneFiles:
		return zone_files(program);
	case CommandLine::Action::Stream:
		return stream(program, *line);
	case CommandLine::Action::Convert:
		break;
	}
	return single_run(program, *line);
}

}  // namespace

int run_command(const Program &program, int argc, char *const argv[])
{
	return static_cast<int>(run(program, argc, argv));
}

}  // namespace epochconv
