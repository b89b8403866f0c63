// The one rule for what an http action may ask of curl, as profiles, manifests and the runner use it.

#include "profile/web_request.h"

#include <gtest/gtest.h>

#include <string>

namespace korrimand {
namespace {

// Each case pairs an address and a method with the exact rendered refusal, or with an empty string
// when the pair is accepted. The scheme test ignores case, an empty or lowercase method passes,
// and bytes above 0x7F may stand in the address but not in the method.
TEST(CheckWebRequest, TakesOnlyHttpAddressesAndAMethodThatIsOneToken) {
  struct Case {
    std::string url;
    std::string method;
    std::string refusal;  ///< "" when the request passes
  };
  // The scheme and method refusals echo the refused text after a fixed opening, so only these
  // tails are shared and each case prepends its own text. The address refusal names no address, so
  // it is used whole.
  const std::string scheme_refusal = ": only http:// and https:// addresses are requested";
  const std::string address_refusal = "refusing to request an address that holds a space or a control character";
  const std::string token_rest = ": a method is one word of letters, digits and !#$%&'*+-.^_`|~";
  // A leading space draws the address refusal rather than the scheme one, so the cases expect the
  // space and control check to run before the scheme check. An empty address still fails on the
  // scheme.
  const Case cases[] = {
      {"https://example.org/hook?a=1", "", ""},
      {"http://127.0.0.1:8123/api/services", "POST", ""},
      {"HTTPS://example.org/", "delete", ""},
      {"Http://example.org/caf\xC3\xA9", "PROPFIND", ""},
      {"https://example.org/", "!#$%&'*+-.^_`|~09azAZ", ""},
      {"gopher://127.0.0.1:6379/_SET%20k%20v", "", "refusing to request gopher://127.0.0.1:6379/_SET%20k%20v" + scheme_refusal},
      {"file:///etc/hostname", "", "refusing to request file:///etc/hostname" + scheme_refusal},
      {"dict://127.0.0.1:11211/stats", "", "refusing to request dict://127.0.0.1:11211/stats" + scheme_refusal},
      {"ftp://example.org/", "", "refusing to request ftp://example.org/" + scheme_refusal},
      {"example.org/hook", "", "refusing to request example.org/hook" + scheme_refusal},
      {"-ohttp://x", "", "refusing to request -ohttp://x" + scheme_refusal},
      {"httpx://example.org/", "", "refusing to request httpx://example.org/" + scheme_refusal},
      {"", "", "refusing to request " + scheme_refusal},
      {" https://example.org/", "", address_refusal},
      {"https://example.org/a b", "", address_refusal},
      {"https://example.org/\r\nX-Evil: 1", "", address_refusal},
      {"https://example.org/\x7F", "", address_refusal},
      {"https://example.org/", "GET / HTTP/1.1\r\nHost: x\r\n\r\nSET", "refusing to send the method GET / HTTP/1.1\r\nHost: x\r\n\r\nSET" + token_rest},
      {"https://example.org/", "GET ", "refusing to send the method GET " + token_rest},
      {"https://example.org/", "GET\t", "refusing to send the method GET\t" + token_rest},
      {"https://example.org/", "P\xC3\x96ST", "refusing to send the method P\xC3\x96ST" + token_rest},
      {"https://example.org/", "a/b", "refusing to send the method a/b" + token_rest},
      {"https://example.org/", std::string("GE\0T", 4), "refusing to send the method " + std::string("GE\0T", 4) + token_rest},
  };
  // A passing check renders as the empty string, so one comparison covers acceptance and refusal
  // alike. The streamed URL and method name the case that failed.
  for (const auto& [url, method, refusal] : cases) {
    const auto checked = check_web_request(url, method);
    EXPECT_EQ(checked ? "" : checked.error().render(), refusal) << url << " " << method;
  }
}

}  // namespace
}  // namespace korrimand
