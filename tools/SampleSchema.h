#pragma once

#include "converter/tables/ConverterTable.h"

#include <QList>
#include <QString>

namespace sampledb {

// One column of a sample table: its plain name and its SQL type (TEXT, INTEGER, BOOLEAN, DATETIME).
struct SampleColumn {
    QString name;
    QString sqlType;
};

// A table as the sample database creates it. Every table but tblAppInfo also gets an
// "ID INTEGER PRIMARY KEY" first column, which no converter lists and so none copies.
struct SampleTable {
    QString name;
    QList<SampleColumn> columns;  // without ID
    bool hasId = true;
};

// How the previous release's tables differ from the current ones.
struct OldSchemaOptions {
    bool fullColumns = false;  // every column the converter lists
    bool noUserCodes = false;  // the guest table without gUserCode and gNationalCode
};

inline const QString kAppInfoTable = QStringLiteral("tblAppInfo");
inline const QString kUnlistedColumn = QStringLiteral("OldNote");

// The SQL type of a converter column, taken from its default kind. Throws std::logic_error for
// a column without a default whose type the tool does not know.
QString sqlTypeOf(const converter::ColumnSpec& column);

// True when the previous release's table lacked the column.
bool oldReleaseLacks(QStringView table, QStringView column);

// The converters' tables in their order, then tblAppInfo.
QList<SampleTable> currentSchema();
QList<SampleTable> oldSchema(const OldSchemaOptions& options);

QString createTableText(const SampleTable& table);

}  // namespace sampledb
