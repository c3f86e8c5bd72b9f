#pragma once
// What tests of program updates share: a key pair made by the test (the public half becomes the
// robot's update key setting, the private half signs test programs and never leaves the test),
// and the companion line of Debian's md5sum.
#include <string>

namespace test_support {

class CUpdateKey {
public:
    CUpdateKey();
    const std::string& PrivatePem() const { return m_strPrivate; }
    const std::string& PublicPem() const { return m_strPublic; }
    // Writes the public key as the update key setting under this robot root (a host folder).
    void InstallUnder(const std::string& root) const;
    // The bytes with their signature block.
    std::string Sign(const std::string& bytes) const;

private:
    std::string m_strPrivate;
    std::string m_strPublic;
};

// The companion line md5sum writes for `data` under the name `name` (empty when md5sum fails);
// the bytes pass through the scratch file `scratchPath`, which is removed again.
std::string Md5SumLine(const std::string& data, const std::string& name, const std::string& scratchPath);

}  // namespace test_support
