// main for every test program: GoogleTest's, and a note of each test that
// skips itself, with its reason, where EPOCHCONV_SKIPS names a folder, so
// that a test run ends by naming each skip and why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

class SkipNotes : public testing::EmptyTestEventListener {
public:
	explicit SkipNotes(std::string folder) : folder_(std::move(folder)) {}

	void OnTestEnd(const testing::TestInfo &test) override
	{
		const testing::TestResult &result = *test.result();
		if (!result.Skipped())
			return;
		std::string why;
		for (int i = 0; i < result.total_part_count(); i++)
			if (result.GetTestPartResult(i).skipped())
				why = result.GetTestPartResult(i).message();
		// Its first line, without the trace of the test's scopes.
		why = why.substr(0, why.find('\n'));
		mkdir(folder_.c_str(), 0755);
		std::ofstream(folder_ + "/" + test.test_suite_name() + "." + test.name()) << why << "\n";
	}

private:
	std::string folder_;
};

}  // namespace

int main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	if (const char *folder = std::getenv("EPOCHCONV_SKIPS"); folder && *folder)
		testing::UnitTest::GetInstance()->listeners().Append(new SkipNotes(folder));
	return RUN_ALL_TESTS();
}
