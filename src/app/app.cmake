# The program: written next.
