#pragma once
// What the print tests share: the CUPS queue fixture's state, and the two windows as a print needs
// them, with a settings file of their own and the error reports their handlers made.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/printer.h"
#include "ui/image_mk_form.h"
#include "ui/main_form.h"

// A line the queue fixture left in its state folder, or nothing outside ctest.
inline std::string StateFile(const char* name) {
    const char* dir = std::getenv("VORINTH_CUPS_STATE");
    if (!dir) return {};
    std::ifstream f(std::filesystem::path(dir) / name);
    std::string s;
    std::getline(f, s);
    return s;
}

// A queue of the fixture by its base name. Each run of the fixture names its queues with a suffix
// of its own, so that suites running at once (two builds' ctest) never print on, or remove, each
// other's queues.
inline std::string TestQueue(const std::string& base) { return base + StateFile("queue-suffix"); }

// No job of the queue is waiting or printing.
inline bool QueueIdle(const std::string& queue) {
    FILE* p = popen(("lpstat -o " + queue + " 2>/dev/null").c_str(), "r");
    if (!p) return false;
    char buf[256];
    const bool any = fgets(buf, sizeof buf, p) != nullptr;
    pclose(p);
    return !any;
}

class PrintWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        vorinth::TApplication::Instance()->ErrorSink = [this](const QString& m) { errors_.push_back(m.toStdString()); };
        const std::filesystem::path ini = std::filesystem::path(tmp_.path().toStdString()) / "vorinth.ini";
        form_ = std::make_unique<vorinth::TMainFm>(ini);
        generator_ = std::make_unique<vorinth::TImageMkFm>(ini);
        form_->SetCompanions(nullptr, generator_.get());
        form_->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        form_.reset();
        generator_.reset();
        vorinth::TApplication::Instance()->ErrorSink = nullptr;
        vorinth::Printer().Reset();
    }

    QTemporaryDir tmp_;
    std::unique_ptr<vorinth::TMainFm> form_;
    std::unique_ptr<vorinth::TImageMkFm> generator_;
    std::vector<std::string> errors_;
};
