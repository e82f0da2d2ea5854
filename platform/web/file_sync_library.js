// fsync in a page, in place of the file system library's own: it waits for the synchronisation of
// the file's mount into the browser's storage and returns EIO when the storage refused it (the
// library's own hands the program a function there, which the program reads as success, so a
// full disk never reached the program's own failed-save handling).
mergeInto(LibraryManager.library, {
  fd_sync__sig: 'ii',
  fd_sync: function(fd) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    return Asyncify.handleSleep(function(wakeUp) {
      var mount = stream.node.mount;
      if (!mount.type.syncfs) {
        wakeUp(0);
        return;
      }
      mount.type.syncfs(mount, false, function(error) {
        wakeUp(error ? {{{ cDefine('EIO') }}} : 0);
      });
    });
  },
});
