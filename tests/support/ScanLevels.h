#pragma once
// Runs a check once at every text-scan level this processor offers, so the
// plain and the vector forms of the feed scans are all held to it.
#include "collect/FeedTextScan.h"

#include <gtest/gtest.h>

#include <initializer_list>

template<typename Body>
void ForEachScanLevel(Body &&body)
{
    const TScanLevel before = ScanLevel();
    for (TScanLevel level : {TScanLevel::Plain, TScanLevel::Avx2, TScanLevel::Avx512}) {
        if (SetScanLevel(level) != level)
            continue; // not on this processor
        SCOPED_TRACE(ScanLevelName(level));
        body();
    }
    SetScanLevel(before);
}
