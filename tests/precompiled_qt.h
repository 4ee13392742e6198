// The Qt classes the window tests use, precompiled into each window test
// program's header (tests/CMakeLists.txt). Qt's keywords "slots" and
// "signals" are names of our own records (a text row's slots, a ring's
// records), and no test declares Qt slots, so they stay plain names in every
// source of such a program; "emit" stays, which window tests use.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#undef slots
#undef signals
