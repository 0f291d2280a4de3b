/*
 * A test fixture that hands each test a temporary directory, a settings path inside it and a list
 * of reported errors; SetUp needs the application object to exist already.
 */
#pragma once
// What every window test needs: a settings file of its own and the error reports its handlers made.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/application.h"

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Only the path is set here; the file exists once something writes it.
        ini_ = Dir() / "vorinth.ini";
        vorinth::TApplication::Instance()->ErrorSink = [this](const QString& m) { errors_.push_back(m.toStdString()); };
    }
    // The sink captures this fixture, so it must be gone before the fixture is.
    void TearDown() override { vorinth::TApplication::Instance()->ErrorSink = nullptr; }

    std::filesystem::path Dir() const { return dir_.path().toStdString(); }
    void WriteIni(const std::string& text) { std::ofstream(ini_) << text; }
    std::string ReadIni() const {
        std::ifstream f(ini_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    QTemporaryDir dir_;
    std::filesystem::path ini_;
    std::vector<std::string> errors_;
};
