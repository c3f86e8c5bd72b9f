#pragma once
// A test's scratch folder: its own under $TMPDIR (or /tmp), made with a unique name (the
// sandbox's PID namespaces repeat process numbers, and other checkouts' suites run beside this
// one), and removed with everything in it when the object goes, by the process that made it
// only: a child forked by the test ends without taking its parent's folder.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

class CTempFolder {
public:
    // `prefix` names the folder for whoever finds one left by a killed test.
    explicit CTempFolder(const std::string& prefix = "cleaner_test") {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + ".XXXXXX";
        if (mkdtemp(&pattern[0]) != nullptr)
            m_strPath = pattern;
        m_nOwner = getpid();
    }
    ~CTempFolder() {
        std::error_code ignored;
        if (!m_strPath.empty() && getpid() == m_nOwner)
            std::filesystem::remove_all(m_strPath, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& Path() const { return m_strPath; }
    std::string File(const std::string& name) const { return m_strPath + "/" + name; }

private:
    std::string m_strPath;
    pid_t m_nOwner;
};

}  // namespace test_support
