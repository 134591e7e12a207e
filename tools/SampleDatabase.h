#pragma once

#include "tools/SampleSchema.h"
#include "tools/SampleValues.h"

#include <QString>

namespace sampledb {

struct SampleOptions {
    Flavour flavour = Flavour::Current;
    QString version;   // tblAppInfo.AppVer
    int rows = 3;      // rows of every converter table
    int guests = -1;   // rows of tblGuestUsers; -1: as rows
    QString bigTable;  // one table with bigRows rows instead
    int bigRows = 0;
    OldSchemaOptions old;  // only for Flavour::Old
};

// The tables a database of these options holds.
QList<SampleTable> schemaFor(const SampleOptions& options);

// Rows that a table of these options receives.
int rowCountFor(const SampleOptions& options, const QString& table);

// Creates a new keyed cafe database at path (which must not exist) and fills it in one
// transaction. Returns the number of rows written. Throws PlatformError or std::exception.
long long createSampleDatabase(const QString& path, const SampleOptions& options);

}  // namespace sampledb
