/* Help books of the presentation layer. */
#ifndef SM_PIHELP_H
#define SM_PIHELP_H

#ifdef __cplusplus
extern "C" {
#endif

/* Opens a help topic in the driver's help viewer. The topic is "book!topic",
 * or a topic alone for the default book; "rw" and "web" name the default book,
 * and an empty topic (or one of at most three blanks) is "edBasics". A topic
 * beginning with "@" is offered to the application manager first. Answers the
 * driver's answer, or 0 without a topic. Also installed as the screen
 * manager's help hook while the editor's help is switched in. */
int sm_dynatext_help_hook(char* topic);

#ifdef __cplusplus
}
#endif

#endif
