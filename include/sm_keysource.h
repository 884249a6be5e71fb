/* Reading keys: the push-back stack, polling and the abort flag.
 *
 * Every key the screen manager acts on comes through these sources: keys pushed
 * back (last in, first out), a pending abort, the application's key playback
 * function and the terminal, whose byte sequences are turned into keys through
 * the key file's sequence tables. While the program waits for a key it runs the
 * timeout function, the timer functions and the per-field timeouts. */
#ifndef SM_KEYSOURCE_H
#define SM_KEYSOURCE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Values of the abort flag and of sm_isabort's argument. */
enum {
    ABT_NOCHANGE = -2, /* sm_isabort: only read the flag */
    ABT_DISABLE = -1,  /* the ABORT key is ignored (the initial state) */
    ABT_OFF = 0,       /* aborts are enabled; none is pending */
    ABT_ON = 1         /* an abort is pending: every read returns ABORT */
};

/* The next key from the sources; waits until there is one. -1 only when no
 * source could ever deliver a key (no terminal-I/O hook is installed). */
int sm_getkey(void);

/* Pushes a key back; it is the next key read. Returns the key, or -1 when the
 * stack cannot grow (the key is dropped; the keys pushed before stay). */
int sm_ungetkey(int key);

/* Waits up to wait tenths of a second (0 polls once, -1 waits without limit)
 * for a key. 1 when one is available (it stays for the next read), else 0. */
int sm_keyhit(int wait);

/* Returns the abort flag and sets it to value, unless value is ABT_NOCHANGE. */
int sm_isabort(int value);

#ifdef __cplusplus
}
#endif

#endif
