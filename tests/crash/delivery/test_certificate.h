// A self-signed certificate for localhost and 127.0.0.1, made once per test run with the
// openssl command in a private temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vt::test {

struct TestCertificate {
  std::string folder, cert, key;
};

inline const TestCertificate& LocalCertificate() {
  static const TestCertificate made = [] {
    char pattern[] = "/tmp/vt_cert_XXXXXX";
    TestCertificate c;
    c.folder = mkdtemp(pattern);
    c.cert = c.folder + "/cert.pem";
    c.key = c.folder + "/key.pem";
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
        " -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
        c.key + " -out " + c.cert + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) c.cert.clear();
    // Kept apart from `made`, which is gone by the time the handler runs.
    static const std::string* const folder = new std::string(c.folder);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*folder, ignored);
    });
    return c;
  }();
  return made;
}

}  // namespace vt::test
