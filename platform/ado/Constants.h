/*
 * Holds the ADO enumeration values under their standard numbers; callers pass them as plain ints,
 * and the recordset compares cursor and lock types with them and reports its state through them.
 */
#pragma once

namespace platform::ado {

enum ObjectStateEnum { adStateClosed = 0, adStateOpen = 1 };
enum CursorTypeEnum {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3
};
enum LockTypeEnum {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4
};
enum CommandTypeEnum { adCmdUnspecified = -1 };
enum ConnectOptionEnum { adConnectUnspecified = -1 };
enum AffectEnum { adAffectCurrent = 1, adAffectGroup = 2, adAffectAll = 3 };

}  // namespace platform::ado
