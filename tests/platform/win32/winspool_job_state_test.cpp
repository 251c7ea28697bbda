// A job's JOB_INFO status read as its state and reasons, over the sequences of Status words (and
// pStatus texts) that a follower polling GetJobW sees on Windows for the fates of a raw receipt.
// The last answer of every sequence, a job the spooler no longer holds, is not a status word and is
// left out here.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/winspool_job_state.hpp"

namespace lv::platform::win32 {
namespace {

using Reasons = std::vector<std::string>;

struct Step {
  DWORD status;
  std::wstring text;  // pStatus
  JobState state;
  Reasons reasons;
};

struct Sequence {
  std::string name;
  std::vector<Step> steps;
};

void PrintTo(const Sequence& sequence, std::ostream* os) { *os << sequence.name; }

class JobStatusSequence : public ::testing::TestWithParam<Sequence> {};

TEST_P(JobStatusSequence, ReadsEachStatusAsTheJobsStateAndReasons) {
  for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
    const Step& step = GetParam().steps[i];
    const JobReading reading = read_job_status(step.status, step.text);
    EXPECT_EQ(job_state_name(reading.state), job_state_name(step.state)) << "step " << i << ", status 0x" << std::hex << step.status;
    EXPECT_EQ(reading.reasons, step.reasons) << "step " << i << ", status 0x" << std::hex << step.status;
  }
}

constexpr DWORD spooling = JOB_STATUS_SPOOLING;
constexpr DWORD printing = JOB_STATUS_PRINTING;
constexpr DWORD retained = 0x2000;  // JOB_STATUS_RETAINED, newer than MinGW's header

INSTANTIATE_TEST_SUITE_P(
    Fates, JobStatusSequence,
    ::testing::Values(
        // Written, then sent to the port as soon as the first bytes were spooled, then deleted
        // once printed (printed documents are not kept).
        Sequence{"PrintedAndGone",
                 {{spooling, L"", JobState::queued, {"JOB_STATUS_SPOOLING"}},
                  {spooling | printing, L"", JobState::printing, {"JOB_STATUS_SPOOLING", "JOB_STATUS_PRINTING"}},
                  {printing, L"", JobState::printing, {"JOB_STATUS_PRINTING"}},
                  {printing | JOB_STATUS_COMPLETE, L"", JobState::completed, {"JOB_STATUS_PRINTING", "JOB_STATUS_COMPLETE"}},
                  {JOB_STATUS_PRINTED, L"", JobState::completed, {"JOB_STATUS_PRINTED"}},
                  {JOB_STATUS_PRINTED | JOB_STATUS_DELETING, L"", JobState::completed, {"JOB_STATUS_DELETING", "JOB_STATUS_PRINTED"}}}},
        // Printed documents kept: the job stays, retained and printed.
        Sequence{"PrintedAndKept",
                 {{0, L"", JobState::queued, {}},
                  {printing, L"", JobState::printing, {"JOB_STATUS_PRINTING"}},
                  {JOB_STATUS_PRINTED | retained, L"", JobState::completed, {"JOB_STATUS_PRINTED", "JOB_STATUS_RETAINED"}}}},
        // Paused in the queue, and once more in the middle of printing; resumed each time.
        Sequence{"PausedThenResumed",
                 {{spooling, L"", JobState::queued, {"JOB_STATUS_SPOOLING"}},
                  {JOB_STATUS_PAUSED, L"", JobState::held, {"JOB_STATUS_PAUSED"}},
                  {0, L"", JobState::queued, {}},
                  {printing, L"", JobState::printing, {"JOB_STATUS_PRINTING"}},
                  {JOB_STATUS_PAUSED | printing, L"", JobState::held, {"JOB_STATUS_PAUSED", "JOB_STATUS_PRINTING"}},
                  {printing, L"", JobState::printing, {"JOB_STATUS_PRINTING"}},
                  {JOB_STATUS_PRINTED, L"", JobState::completed, {"JOB_STATUS_PRINTED"}}}},
        // The port cannot reach the printer: the job is in error, then the printer is reported
        // offline; the spooler retries it until the printer answers again.
        Sequence{"PrinterOffline",
                 {{printing, L"", JobState::printing, {"JOB_STATUS_PRINTING"}},
                  {printing | JOB_STATUS_ERROR, L"", JobState::printing, {"JOB_STATUS_ERROR", "JOB_STATUS_PRINTING"}},
                  {JOB_STATUS_ERROR | JOB_STATUS_OFFLINE | printing, L"", JobState::printing,
                   {"JOB_STATUS_ERROR", "JOB_STATUS_PRINTING", "JOB_STATUS_OFFLINE"}},
                  {JOB_STATUS_ERROR | JOB_STATUS_OFFLINE, L"", JobState::queued, {"JOB_STATUS_ERROR", "JOB_STATUS_OFFLINE"}},
                  {printing, L"", JobState::printing, {"JOB_STATUS_PRINTING"}},
                  {printing | JOB_STATUS_COMPLETE, L"", JobState::completed, {"JOB_STATUS_PRINTING", "JOB_STATUS_COMPLETE"}}}},
        // The language monitor reports the paper out in its own words, which stand beside the bits.
        Sequence{"PaperOut",
                 {{printing, L"", JobState::printing, {"JOB_STATUS_PRINTING"}},
                  {printing | JOB_STATUS_PAPEROUT, L"Paper out", JobState::printing,
                   {"JOB_STATUS_PRINTING", "JOB_STATUS_PAPEROUT", "Paper out"}},
                  {printing | JOB_STATUS_ERROR | JOB_STATUS_PAPEROUT | JOB_STATUS_USER_INTERVENTION, L"Papier leer",
                   JobState::printing,
                   {"JOB_STATUS_ERROR", "JOB_STATUS_PRINTING", "JOB_STATUS_PAPEROUT", "JOB_STATUS_USER_INTERVENTION", "Papier leer"}},
                  {printing, L"", JobState::printing, {"JOB_STATUS_PRINTING"}},
                  {JOB_STATUS_PRINTED, L"", JobState::completed, {"JOB_STATUS_PRINTED"}}}},
        // Deleted by someone while it printed: deleting, then deleted, then gone.
        Sequence{"DeletedWhilePrinting",
                 {{printing, L"", JobState::printing, {"JOB_STATUS_PRINTING"}},
                  {JOB_STATUS_DELETING | printing, L"", JobState::canceled, {"JOB_STATUS_DELETING", "JOB_STATUS_PRINTING"}},
                  {JOB_STATUS_DELETED, L"", JobState::canceled, {"JOB_STATUS_DELETED"}}}},
        // Deleted while it waited behind a printer in error, before any byte was sent.
        Sequence{"DeletedWhileInError",
                 {{JOB_STATUS_ERROR | JOB_STATUS_BLOCKED_DEVQ, L"", JobState::queued, {"JOB_STATUS_ERROR", "JOB_STATUS_BLOCKED_DEVQ"}},
                  {JOB_STATUS_DELETING | JOB_STATUS_ERROR, L"", JobState::canceled, {"JOB_STATUS_ERROR", "JOB_STATUS_DELETING"}}}},
        // Restarted by someone after a paper jam: it waits its turn again and prints from the start.
        Sequence{"Restarted",
                 {{printing | JOB_STATUS_ERROR | JOB_STATUS_USER_INTERVENTION, L"", JobState::printing,
                   {"JOB_STATUS_ERROR", "JOB_STATUS_PRINTING", "JOB_STATUS_USER_INTERVENTION"}},
                  {JOB_STATUS_RESTART, L"", JobState::queued, {"JOB_STATUS_RESTART"}},
                  {JOB_STATUS_RESTART | printing, L"", JobState::printing, {"JOB_STATUS_PRINTING", "JOB_STATUS_RESTART"}},
                  {JOB_STATUS_RESTART | JOB_STATUS_PRINTED, L"", JobState::completed, {"JOB_STATUS_PRINTED", "JOB_STATUS_RESTART"}}}}),
    [](const ::testing::TestParamInfo<Sequence>& fate) { return fate.param.name; });

TEST(JobStatusText, NotUtf16IsKeptWithReplacementCharacters) {
  const JobReading reading = read_job_status(0, std::wstring{L'P', wchar_t(0xD800), L'!'});
  EXPECT_EQ(reading.reasons, Reasons{"P\xEF\xBF\xBD!"});
}

}  // namespace
}  // namespace lv::platform::win32
