#pragma once

// The standard factory knows the control classes in every test of a suite
// that includes this header (once is enough), as it does in the programs.

#include "controls/control_classes.h"

#include <gtest/gtest.h>

class ControlClassesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(RegisterControlClasses()); }
};

inline ::testing::Environment* const controlClassesEnvironment
    = ::testing::AddGlobalTestEnvironment(new ControlClassesEnvironment);
