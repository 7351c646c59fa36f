#!/usr/bin/python3
"""A folder whose writes or syncs wait, as on a slow network share, until
the test lets them go: a FUSE file system mounted over MOUNTPOINT that
passes every operation through to BACKING. While the file "hold-writes" or
"hold-syncs" lies in CONTROL, every write or sync waits, and the file
"holding" lies there while one waits. A hold not lifted within LIMIT seconds
lifts itself, so that a program that never lets it go ends its test. "ready" on
standard output says that the file system is mounted.

Usage: heldfolder.py MOUNTPOINT BACKING CONTROL LIMIT
"""

import contextlib
import errno
import os
import sys
import time

import fusepy

STAT_FIELDS = ('st_atime', 'st_ctime', 'st_gid', 'st_mode', 'st_mtime', 'st_nlink', 'st_size',
               'st_uid')
STATVFS_FIELDS = ('f_bavail', 'f_bfree', 'f_blocks', 'f_bsize', 'f_favail', 'f_ffree',
                  'f_files', 'f_flag', 'f_frsize', 'f_namemax')


class HeldFolder(fusepy.Operations):
    def __init__(self, backing, control, limit):
        self.backing = backing
        self.control = control
        self.limit = limit

    def _path(self, path):
        return os.path.join(self.backing, path.lstrip('/'))

    def _wait_while_held(self, kind):
        gate = os.path.join(self.control, 'hold-' + kind)
        if not os.path.exists(gate):
            return
        holding = os.path.join(self.control, 'holding')
        open(holding, 'w').close()
        deadline = time.monotonic() + self.limit
        while os.path.exists(gate):
            if time.monotonic() >= deadline:
                with contextlib.suppress(FileNotFoundError):
                    os.unlink(gate)
                break
            time.sleep(0.01)
        os.unlink(holding)

    def init(self, path):
        print('ready', flush=True)

    def getattr(self, path, fh=None):
        st = os.lstat(self._path(path))
        return {key: getattr(st, key) for key in STAT_FIELDS}

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        return {key: getattr(st, key) for key in STATVFS_FIELDS}

    def access(self, path, mode):
        if not os.access(self._path(path), mode):
            raise fusepy.FuseOSError(errno.EACCES)

    def readdir(self, path, fh):
        return ['.', '..'] + os.listdir(self._path(path))

    def mkdir(self, path, mode):
        os.mkdir(self._path(path), mode)

    def rmdir(self, path):
        os.rmdir(self._path(path))

    def chmod(self, path, mode):
        os.chmod(self._path(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._path(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._path(path), times)

    def truncate(self, path, length, fh=None):
        os.truncate(self._path(path), length)

    def rename(self, old, new):
        os.rename(self._path(old), self._path(new))

    def unlink(self, path):
        os.unlink(self._path(path))

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_RDWR | os.O_CREAT | os.O_EXCL, mode)

    def open(self, path, flags):
        return os.open(self._path(path), flags)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        self._wait_while_held('writes')
        return os.pwrite(fh, data, offset)

    def fsync(self, path, datasync, fh):
        self._wait_while_held('syncs')
        os.fsync(fh)
        return 0

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)
        return 0


if __name__ == '__main__':
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    mountpoint, backing, control, limit = sys.argv[1:]
    fusepy.FUSE(HeldFolder(backing, control, float(limit)), mountpoint, foreground=True,
                default_permissions=True)
