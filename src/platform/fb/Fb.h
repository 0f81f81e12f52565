#pragma once
// The Firebird access layer: connection, transaction, statement, errors.
#include "platform/fb/FbDatabase.h"
#include "platform/fb/FbError.h"
#include "platform/fb/FbStatement.h"
#include "platform/fb/FbStatementCache.h"
#include "platform/fb/FbTransaction.h"
