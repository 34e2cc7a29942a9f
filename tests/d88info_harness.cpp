// The d88info fixture and the readers of its JSON output.

#include "d88info_harness.h"

#include "test_paths.h"

// Runs d88info on an image and turns its JSON output into values that tests can compare.
// inspectJson goes through inspect and that through runInfo, so a JSON run also checks that the
// image is unchanged and no other file appeared.
ProcessResult D88infoTest::inspect(const Bytes& image, const std::vector<std::string>& options) {
  writeFile(imagePath, image);
  std::vector<std::string> args = options;
  args.push_back(imagePath);
  ProcessResult result = runInfo(args);
  EXPECT_EQ(readFile(imagePath), image) << "the image was changed";
  EXPECT_EQ(workFiles(), std::set<std::string>{"image.d88"}) << "d88info wrote a file";
  return result;
}

ProcessResult D88infoTest::runInfo(const std::vector<std::string>& args,
                                   const ProcessOptions& options) {
  std::vector<std::string> argv = {kD88infoPath};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv, work.path(), options);
}

Json D88infoTest::inspectJson(const Bytes& image, std::vector<std::string> options) {
  options.insert(options.begin(), "--json");
  const ProcessResult result = inspect(image, options);
  // A nonzero status doesn't stop here: the parse still runs, and throws if the output isn't JSON.
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  return Json::parse(result.out);
}

std::vector<Json> jsonLines(const std::string& out) {
  std::vector<Json> documents;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "a line without its end";
    // npos + 1 wraps to 0, so going on would start over without end; the unended tail is left out.
    if (end == std::string::npos) break;
    documents.push_back(Json::parse(out.substr(start, end - start)));
    start = end + 1;
  }
  return documents;
}

std::vector<std::string> findingCodes(const Json& document) {
  std::vector<std::string> codes;
  // Lookup in a const document can't add a missing key, so "findings" must be present.
  for (const Json& finding : document["findings"]) codes.push_back(finding["code"]);
  return codes;
}
