# Finishes the manual page that help2man makes of --help.
# Words are not hyphenated: option names and commands stay as they are typed.
/^\.TH /a .nh
# help2man makes a subsection of every heading it does not know; the exit
# statuses have a section of their own in a manual page.
s/^\.SS "Exit status:"/.SH "EXIT STATUS"/
# The example commands are lines of their own, never filled or broken.
/^\.SH EXAMPLES/,/^\.SH /s/^velkor .*/.nf\n&\n.fi/
