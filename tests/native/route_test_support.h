// What the route tests share: packages made by the packager library, read
// by the container reader as runInstaller reads them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/container.h"
#include "packager/package_format.h"
#include "tests/native/fake_system.h"

namespace route_test {

using fake::Bytes;
using Journal = std::vector<std::string>;

// A package and its checked header, as runInstaller hands them to a route:
// the package is the fake system's open package file.
struct Package {
    Bytes bytes;
    ContainerHeader header;
};

inline Package makePackage(const char *tag, const std::string &name, const Bytes &payload) {
    Package package{packager::buildPackage(Bytes(200, 'x'), tag, name, payload), {}};
    EXPECT_EQ(readContainerHeader(package.bytes.data(), package.bytes.size(), &package.header),
              ContainerStatus::Valid);
    fake::system().package = package.bytes;
    fake::system().packageOpen = true;
    return package;
}

inline Bytes payloadOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

// A fresh fake system for each test.
class RouteTest : public testing::Test {
protected:
    void SetUp() override { fake::reset(); }
    fake::System &sys() { return fake::system(); }
};

} // namespace route_test
