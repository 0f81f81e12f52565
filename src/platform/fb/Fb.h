#pragma once
// The Firebird access layer: connection, transaction, statement, errors.
#include "FbDatabase.h"
#include "FbError.h"
#include "FbStatement.h"
#include "FbTransaction.h"
