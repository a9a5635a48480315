HTTP/1.0 200 OK
Content-Type: text/html
Content-Length: 242

<html><head><title>Login</title></head><body><form method="post" action="/goform/formLogin">
<tr><td><input type="text" name="f_LOGIN" size="8" value=""></td></tr>
<input type="hidden" name="f_CookieValue" value="">
</form></body></html>
