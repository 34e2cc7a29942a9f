// The end-to-end tests' view of d88info: a fixture that runs the command as
// a process on an image in a fresh directory, and readers of its JSON.

#ifndef TESTS_D88INFO_HARNESS_H_
#define TESTS_D88INFO_HARNESS_H_

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "d88_builder.h"
#include "d88cut_harness.h"

using Json = nlohmann::json;

class D88infoTest : public D88cutTest {
 protected:
  // Writes `image` to imagePath and runs d88info on it with `options`
  // before the path; the work directory must hold nothing else afterwards.
  ProcessResult inspect(const Bytes& image, const std::vector<std::string>& options = {});
  ProcessResult runInfo(const std::vector<std::string>& args, const ProcessOptions& options = {});
  // d88info's JSON document of `image`, from a run that must succeed.
  Json inspectJson(const Bytes& image, std::vector<std::string> options = {});
};

// The JSON documents of a JSON Lines output, each line parsed on its own.
std::vector<Json> jsonLines(const std::string& out);

// The codes of a document's findings, in its order.
std::vector<std::string> findingCodes(const Json& document);

#endif  // TESTS_D88INFO_HARNESS_H_
