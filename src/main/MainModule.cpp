/*
 * Builds the main module, with Locale starting as the system locale.
 */
#include "main/MainModule.h"

TMainModule::TMainModule() : Locale(QLocale::system()) {}

TMainModule::~TMainModule() = default;
