#pragma once

class QSaveFile;
class QString;

// Replaces the file with what has been written to `file` only when every byte reached it: the
// buffered bytes are flushed and checked first, since a write that fails then (a full disk) is not
// seen by QSaveFile::commit(). On a failure nothing is replaced, the system's reason goes to
// `reason` when one is given, and false is given.
bool commitWholeFile(QSaveFile &file, QString *reason = nullptr);
